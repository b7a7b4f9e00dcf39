// Putting schedule.json into a data folder that every local user can write
// to. Nothing planted there by someone else (a link named schedule.json, or
// the folder itself being a link) redirects what the host writes or chmods,
// and the helper, reading at any moment, sees either the old or the new file
// whole, never a half-written one.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::commands {

// mkdir -p. Error: the system's description.
std::expected<void, std::string> create_folder(const std::filesystem::path& dir);

// Sets the folder's mode unless it is a link (then nothing happens).
void set_folder_mode(const std::filesystem::path& dir, mode_t mode);

// Writes `name` in `dir` through a fresh temporary file renamed over it.
// `mode`: the new file's permission bits; without it the bits of the file
// being replaced are kept (a first file gets the usual 0666 less umask).
std::expected<void, std::string> replace_file(const std::filesystem::path& dir, std::string_view name,
                                              std::string_view content, std::optional<mode_t> mode);

}  // namespace solvane::commands
