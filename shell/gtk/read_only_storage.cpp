/*
 * Tests whether a storage folder can be written, and makes a private copy of one to read from. The
 * test tries real writes instead of reading permission bits. Copying first sweeps the leftovers of
 * dead processes, then creates a fresh folder held by an OwnedFolder, so that an early error
 * return removes the partial copy. It fills that folder through open directory descriptors, under
 * one byte budget for the whole copy.
 */
#include "read_only_storage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "injected/read-only-storage.js.hpp"

namespace shell::gtk {
namespace fs = std::filesystem;

namespace {

std::string describe(const fs::path& path, std::string_view what, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Closes the descriptor it holds.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The probe is one block: on a full file system the write itself fails, so no
// sync is needed to find out.
std::expected<void, std::string> write_probe(const fs::path& dir) {
    // mkstemp overwrites the six X in place, so the string must be modifiable; it then holds the
    // real name that unlink needs.
    std::string name = (dir / ".write-probe-XXXXXX").string();
    const Fd fd(::mkstemp(name.data()));
    if (fd.get() < 0) return std::unexpected(describe(dir, "cannot create a file in", errno));
    static constexpr std::array<char, 4096> block{};
    const ssize_t written = ::write(fd.get(), block.data(), block.size());
    // Saved at once because unlink may overwrite errno.
    const int error = errno;
    ::unlink(name.c_str());
    if (written < 0) return std::unexpected(describe(dir, "cannot write in", error));
    // A short write sets no errno, so it is reported as a full disk.
    if (written != static_cast<ssize_t>(block.size())) return std::unexpected(describe(dir, "cannot write in", ENOSPC));
    return {};
}

}  // namespace

std::expected<void, std::string> check_writable(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) return std::unexpected("cannot create " + dir.string() + ": " + error.message());
    if (auto probe = write_probe(dir); !probe) return probe;
    // A database file may be read-only in a folder that is not.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        if (!entry.is_regular_file(error)) continue;
        // Opening for writing without O_TRUNC tests permission and leaves the contents as they
        // are. Subfolders were skipped above, so only files directly in the folder are tested.
        const Fd fd(::open(entry.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) return std::unexpected(describe(entry.path(), "cannot write", errno));
    }
    if (error) return std::unexpected("cannot list " + dir.string() + ": " + error.message());
    return {};
}

OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept {
    // Without this test, moving an object onto itself would delete its folder. Otherwise the
    // folder held so far is removed before the new one is taken over.
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

OwnedFolder::~OwnedFolder() { remove(); }

void OwnedFolder::remove() {
    // An empty path marks an object that owns nothing, such as one moved from.
    if (path_.empty()) return;
    std::error_code error;
    // A file written into it while it was being emptied leaves the folder
    // standing: it is emptied once more.
    if (fs::remove_all(path_, error); error) fs::remove_all(path_, error);
    path_.clear();
}

namespace {

// Copies the regular files and folders under the open folder `from` into the
// open folder `to`, never through a link and never reading anything else (a
// FIFO would block, a device could be endless); `budget` is what may still be
// copied.
std::expected<void, std::string> copy_tree(int from, int to, const fs::path& shown, std::uintmax_t& budget, int depth) {
    // The storage part itself is depth 0, so eight levels of folders below it are copied and a
    // ninth fails the whole copy.
    if (depth > 8) return std::unexpected("too deeply nested: " + shown.string());
    // The listing takes over its descriptor and closedir closes it, so it gets a duplicate; `from`
    // stays open for the openat calls and belongs to the caller.
    DIR* listing = ::fdopendir(::dup(from));
    if (listing == nullptr) return std::unexpected(describe(shown, "cannot list", errno));
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // An entry that can no longer be examined, for instance because it was deleted since the
        // listing, is skipped.
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const Fd sub(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() < 0) return std::unexpected(describe(shown / name, "cannot open", errno));
            if (::mkdirat(to, name.c_str(), 0700) != 0)
                return std::unexpected(describe(shown / name, "cannot copy", errno));
            const Fd sub_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub_to.get() < 0) return std::unexpected(describe(shown / name, "cannot copy", errno));
            if (auto copied = copy_tree(sub.get(), sub_to.get(), shown / name, budget, depth + 1); !copied)
                return copied;
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;  // links, FIFOs, sockets, devices: never WebKit's
        // The entry may have changed since fstatat: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a
        // FIFO from blocking the open, and fstat then checks the file actually opened.
        const Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // swapped meanwhile
        const Fd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) return std::unexpected(describe(shown / name, "cannot copy", errno));
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(describe(shown / name, "cannot read", errno));
            if (n == 0) break;
            // Checked before the subtraction, which is unsigned and would wrap. With 10000 bytes
            // left, a read of 10000 passes and leaves 0; one of 10001 ends the copy. Subfolders
            // and storage parts draw on the same budget.
            if (static_cast<std::uintmax_t>(n) > budget)
                return std::unexpected("local storage is larger than the copy may be (" +
                                       std::to_string(kMaxStorageCopyBytes >> 20) + " MiB)");
            budget -= static_cast<std::uintmax_t>(n);
            // write may take fewer bytes than asked, so the rest is offered again from `done`.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return std::unexpected(describe(shown / name, "cannot copy", errno));
                done += w;
            }
        }
    }
    return {};
}

// Creating and sweeping both use this prefix; if they differed, stale copies would not be found.
std::string copy_prefix(std::string_view name) { return std::string(name) + "-storage-"; }

}  // namespace

void sweep_stale_copies(const fs::path& parent, std::string_view name) {
    // "<name>-storage-<pid>-XXXXXX": left by a run that ended without
    // removing it (a crash, SIGKILL, a power cut).
    std::error_code error;
    const std::string prefix = copy_prefix(name);
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with(prefix) || entry.is_symlink(error) || !entry.is_directory(error)) continue;
        const std::string rest = file.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0) continue;
        // The first character that is not a digit must be the first dash. With the name "clock",
        // "clock-storage-4120-a1B2c3" leaves "4120-a1B2c3" and process id 4120, while
        // "41x0-a1B2c3" is passed over.
        if (rest.find_first_not_of("0123456789") != dash) continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Signal 0 sends nothing and only asks whether the process exists. EPERM means it exists
        // under another user, so only ESRCH counts as gone. Testing pid first keeps kill from
        // being called with 0, which addresses the caller's process group.
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == ::getuid()) fs::remove_all(entry.path(), error);
        }
    }
}

std::expected<OwnedFolder, std::string> copy_data_folder(const fs::path& source, const fs::path& parent,
                                                         std::string_view name) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return std::unexpected("cannot create " + parent.string() + ": " + error.message());
    sweep_stale_copies(parent, name);
    std::string pattern = (parent / (copy_prefix(name) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(describe(parent, "cannot create a folder in", errno));
    // From here on each return either hands the folder to the caller or removes it with its
    // contents.
    OwnedFolder folder{fs::path(pattern)};
    const Fd to(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (to.get() < 0) return std::unexpected(describe(folder.path(), "cannot open", errno));
    const Fd from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (from.get() < 0) {
        if (errno == ENOENT) return folder;  // nothing kept yet
        return std::unexpected(describe(source, "cannot open", errno));
    }
    // Only what local storage is made of; nothing else of the folder.
    std::uintmax_t budget = kMaxStorageCopyBytes;
    // A part that cannot be opened is left out, while a failure after that point abandons the
    // whole copy.
    for (const std::string_view part : kStorageParts) {
        const std::string sub(part);
        const Fd in(::openat(from.get(), sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() < 0) continue;  // none, or not a plain folder: nothing of it is read
        if (::mkdirat(to.get(), sub.c_str(), 0700) != 0)
            return std::unexpected(describe(folder.path() / sub, "cannot create", errno));
        const Fd out(::openat(to.get(), sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.get() < 0) return std::unexpected(describe(folder.path() / sub, "cannot open", errno));
        if (auto copied = copy_tree(in.get(), out.get(), source / sub, budget, 0); !copied)
            return std::unexpected("cannot copy " + source.string() + ": " + copied.error());
    }
    return folder;
}

std::string read_only_storage_script() { return std::string(kReadOnlyStorageScript); }

}  // namespace shell::gtk
