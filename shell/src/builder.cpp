/*
 * Each call stores its part, appends a name to registrations_ in call order and returns the
 * builder for chaining. A second menu, handler or setup hook replaces the first, while plugins
 * accumulate.
 */
#include "shell/app.hpp"

namespace shell {

Builder& Builder::menu(MenuBuilder builder) {
    menu_ = std::move(builder);
    registrations_.emplace_back("menu");
    return *this;
}

Builder& Builder::plugin(Plugin plugin) {
    // Reads the name before the next line moves the plugin away.
    registrations_.push_back("plugin:" + plugin.name);
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    registrations_.emplace_back("invoke");
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    registrations_.emplace_back("setup");
    return *this;
}

}  // namespace shell
