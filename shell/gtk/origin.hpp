// The app's own origin on its private scheme, and the test for addresses
// that belong to it.
#pragma once

#include <string>
#include <string_view>

namespace shell::gtk {

// "<scheme>://localhost"
std::string app_origin(std::string_view scheme);

// The address a window loads: the origin plus the entry document's path.
std::string entry_uri(std::string_view scheme, std::string_view document_path);

// True for addresses on the app's origin only: "<scheme>://localhost"
// followed by nothing, "/", "?" or "#". A longer host ("localhost.example")
// or a port is another origin.
bool is_app_uri(std::string_view scheme, std::string_view uri);

// The allow-list pattern that limits injected scripts to the app's origin.
std::string app_uri_pattern(std::string_view scheme);

}  // namespace shell::gtk
