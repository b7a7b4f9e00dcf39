// The application builder: the program registers its pieces, then runs.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/command.hpp"
#include "shell/config.hpp"
#include "shell/menu.hpp"

namespace shell {

using MenuBuilder = std::function<std::expected<Menu, std::string>(const AppConfig&)>;
using SetupHook = std::function<std::expected<void, std::string>()>;

// A shell component: a script injected into every page of the program's
// origin before its own scripts run.
struct Plugin {
    std::string name;
    std::string init_script;
};

class Builder {
public:
    Builder& menu(MenuBuilder builder);
    Builder& plugin(Plugin plugin);
    Builder& invoke_handler(CommandHandler handler);
    Builder& setup(SetupHook hook);

    // Starts the backend, installs the menu, opens the windows and runs the
    // event loop. Returns success once the last window has closed or Quit
    // was chosen and the windows are torn down, or the error when the
    // application cannot be started or run.
    std::expected<void, std::string> run(AppConfig config, EmbeddedAssets assets);

    // What was registered, in order ("menu", "plugin:<name>", "invoke", "setup").
    const std::vector<std::string>& registrations() const { return registrations_; }
    const MenuBuilder& menu_builder() const { return menu_; }
    const std::vector<Plugin>& plugins() const { return plugins_; }
    const CommandHandler& command_handler() const { return handler_; }
    const SetupHook& setup_hook() const { return setup_; }

private:
    MenuBuilder menu_;
    std::vector<Plugin> plugins_;
    CommandHandler handler_;
    SetupHook setup_;
    std::vector<std::string> registrations_;
};

// The folder that holds the application's resources (the `helpers` folder
// among them): the folder of the running executable.
std::expected<std::filesystem::path, std::string> resource_dir();

}  // namespace shell
