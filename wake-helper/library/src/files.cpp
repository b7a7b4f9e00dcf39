#include "wake/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace solvane::wake {

namespace {

std::string describe(int err) { return std::strerror(err); }

}  // namespace

UniqueFd open_folder(const std::filesystem::path& dir) {
    return UniqueFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd open_folder_path(const std::filesystem::path& dir) {
    return UniqueFd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& dir, std::string_view name,
                                              std::string_view content, std::optional<mode_t> mode) {
    // A linked folder is refused: the helper would not read through it, and
    // it may lead wherever its maker wants the file.
    UniqueFd dir_fd = open_folder_path(dir);
    if (!dir_fd) return std::unexpected(describe(errno));

    if (!mode) {
        struct stat old {};
        if (::fstatat(dir_fd.get(), std::string(name).c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
            mode = old.st_mode & 0777;
    }

    // A name nobody else can have prepared: created here, exclusively, and
    // never through a link.
    std::random_device random;
    // "." + name + ".xxxxxxxx": the name part is laid down once and only the
    // suffix is written over in each attempt. (Joining the pieces with
    // std::string's + or += makes GCC 12 report an overlapping copy at -O2
    // and above, a known false alarm of -Wrestrict.)
    std::string temp(1 + name.size() + 9, '.');
    name.copy(temp.data() + 1, name.size());
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        std::copy_n(suffix, 9, temp.data() + 1 + name.size());
        raw = ::openat(dir_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return std::unexpected(describe(errno));
    }
    if (raw < 0) return std::unexpected(describe(EEXIST));
    UniqueFd file(raw);

    auto fail = [&](int err) -> std::expected<void, std::string> {
        ::unlinkat(dir_fd.get(), temp.c_str(), 0);
        return std::unexpected(describe(err));
    };
    if (!write_all(file.get(), content)) return fail(errno);
    // Permission bits only: a set-id or sticky bit someone left on the old
    // file (or asked for) never reaches ours. A refused mode still leaves a
    // good file.
    if (mode) ::fchmod(file.get(), *mode & 0777);
    if (::close(file.release()) != 0) return fail(errno);
    if (::renameat(dir_fd.get(), temp.c_str(), dir_fd.get(), std::string(name).c_str()) != 0) return fail(errno);
    return {};
}

}  // namespace solvane::wake
