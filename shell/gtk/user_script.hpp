// Scripts the shell injects into the app's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Adds `source` to run at document start in the top frame of pages on the
// app's origin only.
void add_app_script(WebKitUserContentManager* content, const std::string& source);

}  // namespace shell::gtk
