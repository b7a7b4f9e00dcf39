// The application menu: the standard menu bar with our own About item and
// the Start at Login check item.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/config.hpp"
#include "shell/menu.hpp"

namespace solvane {

// What the About panel shows.
shell::AboutMetadata about_metadata(const shell::AppConfig& config);

// Where Start at Login keeps the user's autostart entry and what it starts.
struct LoginItemSetup {
    std::filesystem::path entry_file;
    std::filesystem::path home;                     // links inside it are followed
    std::optional<std::filesystem::path> launcher;  // none: not running installed
};

// The real setup: the entry under the user's config home, and the launcher
// when the running program is the installed one.
LoginItemSetup login_item_setup(const shell::AppConfig& config);

// "Start at Login": checked while the entry is in force; choosing it writes
// or removes the entry. Disabled when the program is not installed.
shell::CheckItem start_at_login_item(const shell::AppConfig& config, LoginItemSetup setup);

// The menu with the given Start at Login setup.
std::expected<shell::Menu, std::string> build_menu_for(const shell::AppConfig& config, LoginItemSetup setup);

// Called once by the shell when it installs the menu.
std::expected<shell::Menu, std::string> build_menu(const shell::AppConfig& config);

}  // namespace solvane
