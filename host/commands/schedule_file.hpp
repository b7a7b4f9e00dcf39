// Preparing the shared data folder before the schedule is written into it
// (the write itself is the wake library's replace_file).
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace solvane::commands {

// mkdir -p. Error: the system's description.
std::expected<void, std::string> create_folder(const std::filesystem::path& dir);

// Sets the folder's mode unless it is a link (then nothing happens).
void set_folder_mode(const std::filesystem::path& dir, mode_t mode);

}  // namespace solvane::commands
