// How the menu model's standard actions map onto application actions.
#pragma once

#include <string_view>

#include "shell/menu.hpp"

namespace shell::gtk {

// The action's name in the application's action group ("quit" is "app.quit").
std::string_view action_name(StandardAction action);

// Actions that have no meaning on a Linux desktop (the macOS Services menu,
// hiding other applications) stay in the menu but are shown disabled.
bool action_available(StandardAction action);

}  // namespace shell::gtk
