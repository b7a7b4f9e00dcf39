// The application menu: actions with their keys, the exported menu model and
// the same menu as the web view's right-click popup.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// Builds session.menu_model from session.menu, adds one application action per
// standard action with its key, and installs the model as the application
// menu and menu bar (shown where the desktop exports them).
void install_app_menu(Session& session);

// Reads every check item's state again (what it reflects may have changed
// outside the program) before a menu shows it.
void refresh_menu_states(Session& session);

// The popup for a window, built from the same model and actions.
GtkWidget* make_popup_menu(Session& session, GtkWindow* window);

}  // namespace shell::gtk
