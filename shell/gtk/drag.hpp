// Moving a frameless window with the pointer at the page's request.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// Records presses and releases of the primary button on the entry's web view.
void track_presses(WindowEntry& entry);

// Starts a window move from the last press, but only while that button is
// still held: the page's request arrives after the press, and a move begun
// after a quick click would leave the window following the pointer.
// Returns whether a move was started.
bool start_drag(WindowEntry& entry);

}  // namespace shell::gtk
