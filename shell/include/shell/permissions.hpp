// The per-window permission check for the shell's own operations.
#pragma once

#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace shell {

// True when the window `label` may ask for `operation` ("window:close").
bool is_permitted(const AppConfig& config, std::string_view label, std::string_view operation);

// The text the page's promise rejects with when an operation is refused.
std::string refusal_text(std::string_view label, std::string_view operation);

}  // namespace shell
