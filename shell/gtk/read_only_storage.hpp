// Local storage whose folder the program cannot write: a read-only mount, a
// folder without write permission, or a full disk.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace shell::gtk {

// The folder under the data folder where WebKit keeps each origin's local
// storage database ("<origin>.localstorage", in WAL mode).
inline constexpr std::string_view kLocalStorageFolder = "localstorage";

// Whether new data can be written into `dir` (created when missing) and into
// the files already in it. A small file is made, filled and removed, so a full
// disk answers as well as a read-only one; the error text gives the reason.
std::expected<void, std::string> check_writable(const std::filesystem::path& dir);

// A folder that is removed, with everything in it, when its owner goes.
class OwnedFolder {
public:
    explicit OwnedFolder(std::filesystem::path path) : path_(std::move(path)) {}
    OwnedFolder(OwnedFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    OwnedFolder& operator=(OwnedFolder&& other) noexcept;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    ~OwnedFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    void remove();
    std::filesystem::path path_;
};

// What of the data folder makes up local storage: the databases and the salt
// WebKit keeps beside them. Nothing else of the folder is copied.
inline constexpr std::string_view kStorageParts[] = {kLocalStorageFolder, "storage"};

// The most a private copy may take: alarms and settings are a few kilobytes.
inline constexpr std::uintmax_t kMaxStorageCopyBytes = std::uintmax_t{64} << 20;

// Removes the copies "<name>-storage-<pid>-XXXXXX" under `parent` whose
// process is gone (a run that crashed or was killed).
void sweep_stale_copies(const std::filesystem::path& parent, std::string_view name);

// A private copy of local storage in the data folder `source` (or an empty
// folder when there is none) in a new folder "<name>-storage-<pid>-XXXXXX"
// under `parent`, readable by the user only: regular files and folders only,
// never through a link, within kMaxStorageCopyBytes; stale copies of earlier
// runs are swept first. WebKit cannot open its WAL-mode storage database where it may not
// create the database's shared-memory file, so it is given the copy to read;
// the page must then be kept from writing (read_only_storage_script), since
// the copy goes with the run.
std::expected<OwnedFolder, std::string> copy_data_folder(const std::filesystem::path& source,
                                                         const std::filesystem::path& parent, std::string_view name);

// Script run before the page's own: every change to local storage throws, as
// on a store that cannot be written, so the page keeps what it read, rings
// it, and tells the user that changes will not be kept.
std::string read_only_storage_script();

}  // namespace shell::gtk
