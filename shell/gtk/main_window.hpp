// Creating a window and its web view from a WindowConfig.
#pragma once

#include <expected>
#include <string>

#include "session.hpp"

namespace shell::gtk {

// Creates, shows and registers the window, and starts loading its entry
// document. Every setting of the configuration is applied explicitly; a
// setting this backend cannot honour is refused (check_window_config).
std::expected<WindowEntry*, std::string> open_window(Session& session, const WindowConfig& config);

}  // namespace shell::gtk
