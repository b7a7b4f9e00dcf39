// The page's alert, confirm and prompt boxes, titled with the program's name.
#pragma once

#include "session.hpp"

namespace shell::gtk {

// WebKit's own boxes carry "JavaScript - <address>" as their title; these
// show the product name of the configuration instead. They are answered
// asynchronously, so the host's event loop runs on while one is open.
void handle_script_dialogs(WindowEntry& entry);

}  // namespace shell::gtk
