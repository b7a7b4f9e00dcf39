// The window-manager functions a window offers (close, minimise, maximise).
#pragma once

#include "session.hpp"

namespace shell::gtk {

// From the window's realisation on, asks the window manager to withhold the
// functions the configuration does not allow. GTK on its own only withholds
// Close, and only for a window that is not closable.
void offer_window_functions(WindowEntry& entry);

}  // namespace shell::gtk
