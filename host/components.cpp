/*
 * Wires the menu builder, the link opener and the command handler into the shell's builder; the
 * set-up hook does nothing and succeeds.
 */
#include "host/components.hpp"

#include "host/commands/dispatch.hpp"
#include "host/link_opener.hpp"
#include "host/menu.hpp"

namespace solvane {

void register_components(shell::Builder& builder) {
    builder.menu(build_menu)
        .plugin(link_opener())
        .invoke_handler(commands::make_command_handler())
        .setup([]() -> std::expected<void, std::string> { return {}; });
}

}  // namespace solvane
