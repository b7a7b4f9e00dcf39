#include "read_only_storage.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    std::string name = (dir / ".write-probe-XXXXXX").string();
    const Fd fd(::mkstemp(name.data()));
    if (fd.get() < 0) return std::unexpected(describe(dir, "cannot create a file in", errno));
    static constexpr std::array<char, 4096> block{};
    const ssize_t written = ::write(fd.get(), block.data(), block.size());
    const int error = errno;
    ::unlink(name.c_str());
    if (written < 0) return std::unexpected(describe(dir, "cannot write in", error));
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
        const Fd fd(::open(entry.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) return std::unexpected(describe(entry.path(), "cannot write", errno));
    }
    if (error) return std::unexpected("cannot list " + dir.string() + ": " + error.message());
    return {};
}

OwnedFolder& OwnedFolder::operator=(OwnedFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

OwnedFolder::~OwnedFolder() { remove(); }

void OwnedFolder::remove() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    path_.clear();
}

std::expected<OwnedFolder, std::string> copy_data_folder(const fs::path& source, const fs::path& parent,
                                                         std::string_view name) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return std::unexpected("cannot create " + parent.string() + ": " + error.message());
    std::string pattern = (parent / (std::string(name) + "-storage-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(describe(parent, "cannot create a folder in", errno));
    OwnedFolder folder{fs::path(pattern)};
    if (fs::exists(source, error)) {
        fs::copy(source, folder.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error) return std::unexpected("cannot copy " + source.string() + ": " + error.message());
    }
    return folder;
}

std::string read_only_storage_script() { return std::string(kReadOnlyStorageScript); }

}  // namespace shell::gtk
