// Starting the clock at login: the user's XDG autostart entry for the
// installed program. An alarm is lost when the clock is not running, so the
// entry always names the installed launcher, never a build folder that may
// be gone by the next login.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::autostart {

// What the entry says: the session starts `command` and shows the name,
// comment and icon in its list of login programs.
struct Entry {
    std::string app_id;  // also the icon's name in the theme
    std::string name;
    std::string comment;
    std::filesystem::path command;  // absolute path of the installed launcher
};

// <config home>/autostart/<app_id>.desktop, where the config home is
// $XDG_CONFIG_HOME when absolute, else ~/.config. Null arguments mean "unset".
std::filesystem::path entry_file(std::string_view app_id, const char* xdg_config_home, const char* home);

// The desktop entry text, or an error when the command cannot be written
// into one (not absolute, not UTF-8, or with control characters).
std::expected<std::string, std::string> entry_text(const Entry& entry);

// Whether the session will start the entry at login: the file is there and
// neither hides it nor switches it off (as desktop settings panels do).
bool is_enabled(const std::filesystem::path& file);

// Writes the entry whole (a reader never sees half a file), creating the
// folders on the way. Errors: the reason, for the user.
std::expected<void, std::string> enable(const std::filesystem::path& file, const Entry& entry);

// Removes the entry; no entry is not an error.
std::expected<void, std::string> disable(const std::filesystem::path& file);

// The installed launcher of the program whose resources lie in `app_dir`:
// `app_dir / launcher_relative`, when it exists and leads back into
// `app_dir`. Nothing when the program runs from anywhere else (a build).
std::optional<std::filesystem::path> installed_launcher(const std::filesystem::path& app_dir,
                                                        const std::filesystem::path& launcher_relative);

}  // namespace solvane::autostart
