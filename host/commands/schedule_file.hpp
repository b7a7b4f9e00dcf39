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

// Makes the folders the account's schedule goes into when they are missing
// (before the helper is installed; its installation then makes them root's).
// Folders that stand there are left as they are: the helper's are root's.
// An error when either is a link or belongs to an account other than root
// and `uid`.
std::expected<void, std::string> create_schedule_folders(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& schedule_dir, uid_t uid);

}  // namespace solvane::commands
