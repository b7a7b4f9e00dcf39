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

// `file` with the links on its way followed, when where they lead is still
// inside `home` (dotfile managers link the autostart folder or the entry into
// a folder of their own); otherwise, or with no home, `file` as it is, which
// the file operations below then refuse to follow.
std::filesystem::path follow_home_links(const std::filesystem::path& file, const std::filesystem::path& home);

// Whether the session will start the entry at login: the file is there and
// neither hides it nor switches it off (as desktop settings panels do). Links
// are followed within `home` only.
bool is_enabled(const std::filesystem::path& file, const std::filesystem::path& home = {});

// Writes the entry whole (a reader never sees half a file), creating the
// folders on the way; an entry that is a link within `home` keeps its link
// and gets its target rewritten. Errors: the reason, for the user.
std::expected<void, std::string> enable(const std::filesystem::path& file, const Entry& entry,
                                        const std::filesystem::path& home = {});

// Removes the entry (a link, not what it leads to); no entry is not an error.
std::expected<void, std::string> disable(const std::filesystem::path& file);

// The installed launcher of the program whose resources lie in `app_dir`:
// `app_dir / launcher_relative`, when it exists and leads back into
// `app_dir`. Nothing when the program runs from anywhere else (a build).
std::optional<std::filesystem::path> installed_launcher(const std::filesystem::path& app_dir,
                                                        const std::filesystem::path& launcher_relative);

}  // namespace solvane::autostart
