// The compiled-in application configuration.
#pragma once

#include "shell/config.hpp"

namespace solvane {

inline constexpr const char* kProductName = "Solvane";
inline constexpr const char* kVersion = "1.1.4";
inline constexpr const char* kMainWindow = "main";

// Everything the shell needs to open Solvane; nothing is read at run time.
shell::AppConfig app_config();

}  // namespace solvane
