#include "host/commands/schedule_file.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

#include "wake/files.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::commands {

std::expected<void, std::string> create_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
}

void set_folder_mode(const std::filesystem::path& dir, mode_t mode) {
    if (auto fd = wake::open_folder(dir)) ::fchmod(fd.get(), mode);
}

namespace {

// A folder the account may write its schedule into: the folder itself, not
// a link, made by root (the helper's installation) or by the account itself.
// Anything else in the shared parent was put there by another account, and
// the schedule would go where it chose.
std::expected<void, std::string> trusted(const std::filesystem::path& dir, uid_t uid) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return std::unexpected(dir.string() + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return std::unexpected(dir.string() + " is a link, not a folder");
    if (!S_ISDIR(st.st_mode)) return std::unexpected(std::strerror(ENOTDIR));
    if (st.st_uid != 0 && st.st_uid != uid)
        return std::unexpected(dir.string() + " belongs to another account (user id " + std::to_string(st.st_uid) +
                               ")");
    return {};
}

}  // namespace

std::expected<void, std::string> create_schedule_folders(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& schedule_dir, uid_t uid) {
    std::error_code ec;
    const bool data_was_there = std::filesystem::exists(std::filesystem::symlink_status(data_dir, ec));
    const bool schedules_were_there = std::filesystem::exists(std::filesystem::symlink_status(schedule_dir, ec));
    // Looked at before anything is made in it: a linked data folder must not
    // receive a folder of ours either.
    if (data_was_there) {
        if (auto ok = trusted(data_dir, uid); !ok) return ok;
    }
    if (auto made = create_folder(schedule_dir); !made) return made;
    // The umask may have taken bits the layout needs; only folders made here
    // are given their mode.
    if (!data_was_there) set_folder_mode(data_dir, wake::kDataFolderMode);
    if (!schedules_were_there) set_folder_mode(schedule_dir, wake::kSchedulesFolderMode);
    if (auto ok = trusted(data_dir, uid); !ok) return ok;
    return trusted(schedule_dir, uid);
}

}  // namespace solvane::commands
