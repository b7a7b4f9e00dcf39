// Scripts the shell injects into the app's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace shell::gtk {

// Adds `source` to run at document start in the top frame of pages on the
// app's origin (on `scheme`) only.
void add_app_script(WebKitUserContentManager* content, std::string_view scheme, const std::string& source);

}  // namespace shell::gtk
