// Wires the bridge script and its message handler into one web view.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// Adds, in this order, the bridge (when the configuration enables it) and each
// plugin's script, all at document start and on the app's origin only, and
// answers the bridge's messages for the window `entry`.
void install_bridge(WindowEntry& entry, WebKitUserContentManager* content);

}  // namespace shell::gtk
