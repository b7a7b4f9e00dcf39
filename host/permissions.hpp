// The shell operations the page in window `main` may ask for.
#pragma once

#include <set>
#include <string>

namespace solvane {

// The shell's default grants for nine areas plus close, minimize and
// start-dragging of the window; nothing denied, nothing scoped.
std::set<std::string> main_window_permissions();

}  // namespace solvane
