// Only what the page paints is the window: clicks on its transparent parts
// go to the windows below, and without a compositor (where transparency
// cannot be shown) the window is cut to the painted parts.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// For a transparent window: shapes it from its page's paint whenever the
// page's layout changes.
void install_input_shape(WindowEntry& entry, WebKitUserContentManager* content);

void cancel_input_shape(WindowEntry& entry);

}  // namespace shell::gtk
