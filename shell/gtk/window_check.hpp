// Which window configurations the GTK backend can honour. Display-free.
#pragma once

#include <expected>
#include <string>

#include "shell/config.hpp"

namespace shell::gtk {

// Refuses a window without a label or a size, and a setting this backend
// cannot carry out, naming it; a window is opened only when this succeeds.
std::expected<void, std::string> check_window_config(const WindowConfig& config);

}  // namespace shell::gtk
