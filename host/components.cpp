#include "commands/dispatch.hpp"
#include "link_opener.hpp"
#include "menu.hpp"
#include "start.hpp"

namespace solvane {

void register_components(shell::Builder& builder) {
    builder.menu(build_menu)
        .plugin(link_opener())
        .invoke_handler(commands::make_command_handler())
        .setup([]() -> std::expected<void, std::string> { return {}; });
}

}  // namespace solvane
