// The host's start function.
#pragma once

#include "shell/app.hpp"

namespace solvane {

// Registers, in order, the menu builder, the link opener, the command
// dispatch and the set-up hook.
void register_components(shell::Builder& builder);

// Builds and runs the application. Returns only when it cannot be run, with
// the exit status for the process (after printing the fatal report).
int start();

}  // namespace solvane
