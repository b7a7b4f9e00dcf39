// Files in a data folder that every local user can write to. Nothing planted
// there by someone else (a link named like our file, or the folder itself
// being a link) redirects what is written, and a reader, looking at any
// moment, sees either the old or the new file whole, never a half-written one.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wake/unique_fd.hpp"

namespace solvane::wake {

// The folder itself, never through a link. Invalid (errno set) on failure.
UniqueFd open_folder(const std::filesystem::path& dir);

// The same, for naming files in it only (openat, renameat, fstatat): needs
// no read permission, so it reaches a folder others may not list.
UniqueFd open_folder_path(const std::filesystem::path& dir);

// Writes all of `data`, retrying after interruptions and short writes.
bool write_all(int fd, std::string_view data);

// Writes `name` in `dir` through a fresh temporary file renamed over it;
// `dir` itself must not be a link.
// `mode`: the new file's permission bits; without it the permission bits of
// the file being replaced are kept, never its set-id or sticky bits (a first
// file gets the usual 0666 less umask).
// Error: the system's description.
std::expected<void, std::string> replace_file(const std::filesystem::path& dir, std::string_view name,
                                              std::string_view content, std::optional<mode_t> mode);

}  // namespace solvane::wake
