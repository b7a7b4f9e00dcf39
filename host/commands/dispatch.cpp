#include "commands/dispatch.hpp"

namespace solvane::commands {

shell::CommandHandler make_command_handler() {
    // No command is served yet: every name is declined to the shell.
    return [](std::string_view, const nlohmann::json&) -> std::optional<shell::CommandResult> {
        return std::nullopt;
    };
}

}  // namespace solvane::commands
