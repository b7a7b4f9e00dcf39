// Installing and removing the wake helper: the shipped script run as root
// through `osascript`, which asks the user for an administrator password.
#pragma once

#include <string>
#include <string_view>

#include "host/commands/context.hpp"
#include "shell/command.hpp"

namespace solvane::commands {

// One shell word: single-quoted, an inner ' written as '\''.
std::string shell_word(std::string_view text);
// The `do shell script` statement for a shell command, with administrator
// privileges; backslashes and double quotes escaped for the string literal.
std::string admin_statement(std::string_view shell_command);

shell::CommandResult install_wake_helper(const Context& ctx);
shell::CommandResult uninstall_wake_helper(const Context& ctx);

}  // namespace solvane::commands
