// The application menu: the standard menu bar with our own About item.
#pragma once

#include <expected>
#include <string>

#include "shell/config.hpp"
#include "shell/menu.hpp"

namespace solvane {

// What the About panel shows.
shell::AboutMetadata about_metadata(const shell::AppConfig& config);

// Called once by the shell when it installs the menu.
std::expected<shell::Menu, std::string> build_menu(const shell::AppConfig& config);

}  // namespace solvane
