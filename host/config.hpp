// The compiled-in application configuration.
#pragma once

#include "host/version.hpp"
#include "shell/config.hpp"

namespace solvane {

inline constexpr const char* kProductName = "Solvane";
inline constexpr const char* kMainWindow = "main";
// The program's description as its application bundle carries it. The shell
// shows no description; the Linux desktop files have their own summary.
inline constexpr const char* kDescription = "Eine moderne Wecker-Anwendung mit Wochenprogramm für macOS";

// Everything the shell needs to open Solvane; nothing is read at run time.
shell::AppConfig app_config();

}  // namespace solvane
