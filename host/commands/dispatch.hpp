// The host's command dispatch: matches a page call to one of the program's
// commands, reads its arguments and runs its body.
#pragma once

#include "host/commands/context.hpp"
#include "shell/command.hpp"

namespace solvane::commands {

// The handler the host registers with the shell.
shell::CommandHandler make_command_handler();

// The same handler working in the given surroundings.
shell::CommandHandler make_command_handler(Context ctx);

}  // namespace solvane::commands
