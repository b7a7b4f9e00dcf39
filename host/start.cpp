#include "start.hpp"

#include <cstdio>

#include "commands/dispatch.hpp"
#include "config.hpp"
#include "link_opener.hpp"
#include "menu.hpp"

namespace solvane::page {
shell::EmbeddedAssets embedded_assets();
}

namespace solvane {

void register_components(shell::Builder& builder) {
    builder.menu(build_menu)
        .plugin(link_opener())
        .invoke_handler(commands::make_command_handler())
        .setup([]() -> std::expected<void, std::string> { return {}; });
}

int start() {
    shell::Builder builder;
    register_components(builder);
    if (auto ran = builder.run(app_config(), page::embedded_assets()); !ran) {
        std::fprintf(stderr, "error while running %s application: %s\n", kProductName, ran.error().c_str());
        return 101;
    }
    return 0;
}

}  // namespace solvane
