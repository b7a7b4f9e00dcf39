// What the host registers on the shell before it runs.
#pragma once

#include "shell/app.hpp"

namespace solvane {

// Registers, in order, the menu builder, the link opener, the command
// dispatch and the set-up hook.
void register_components(shell::Builder& builder);

}  // namespace solvane
