/*
 * Reads small files whole, or just the end of longer ones, with a cap on how much is returned.
 * Both kinds of read open the name relative to a folder descriptor, accept only a regular file,
 * run the caller's check on the fstat result and then read from that same descriptor, so check and
 * bytes concern one file even if the name is replaced meanwhile. The path overloads open the
 * folder first and pass its descriptor on. A missing file or folder gives an empty optional, other
 * failures an error text.
 */
#include "wake/bounded_read.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wake/files.hpp"

namespace solvane::wake {

namespace {

std::string named(std::string_view name, std::string_view problem) {
    return std::string(name) + ": " + std::string(problem);
}

// Opened only if it is a regular file; nullopt when it does not exist.
std::expected<std::optional<UniqueFd>, std::string> open_regular(int dir_fd, std::string_view name, struct stat& st) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer. O_NOCTTY: a
    // terminal must never become ours.
    UniqueFd fd(::openat(dir_fd, std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::optional<UniqueFd>{};
        // O_NOFOLLOW makes openat fail with ELOOP when the name itself is a link.
        if (errno == ELOOP) return std::unexpected(named(name, "is a symbolic link"));
        return std::unexpected(named(name, std::strerror(errno)));
    }
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(named(name, std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return std::unexpected(named(name, "is not a regular file"));
    return std::optional<UniqueFd>{std::move(fd)};
}

// Up to `count` bytes from `offset` on; fewer only at the end of the file.
std::expected<std::string, std::string> read_at(int fd, off_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    // pread may return less than asked, so each round continues at offset + got until count is
    // reached or the file ends.
    while (got < count) {
        ssize_t n = ::pread(fd, bytes.data() + got, count - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Drops the zero padding left when the file ended early.
    bytes.resize(got);
    return bytes;
}

template <typename Read>
ReadResult in_folder(const std::filesystem::path& dir, Read read) {
    UniqueFd folder = open_folder_path(dir);
    if (!folder) {
        if (errno == ENOENT) return std::optional<std::string>{};
        // With O_DIRECTORY and O_NOFOLLOW together, a linked folder can show up as either error.
        if (errno == ELOOP || errno == ENOTDIR) return std::unexpected("the data folder is not a plain folder");
        return std::unexpected("the data folder: " + std::string(std::strerror(errno)));
    }
    // The folder descriptor closes on return, so the callback must finish with it before then.
    return read(folder.get());
}

}  // namespace

ReadResult read_small_file(int dir_fd, std::string_view name, std::size_t max_bytes, const FileCheck& check) {
    struct stat st {};
    auto opened = open_regular(dir_fd, name, st);
    if (!opened) return std::unexpected(opened.error());
    if (!*opened) return std::optional<std::string>{};
    if (check) {
        if (auto problem = check(st)) return std::unexpected(named(name, *problem));
    }
    const std::string too_large = named(name, "is larger than " + std::to_string(max_bytes) + " bytes");
    // The sign is tested first, since a negative size would turn huge in the cast. Refusing here
    // also avoids allocating a buffer for a file already known to be too large.
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > max_bytes) return std::unexpected(too_large);
    // One byte more than allowed tells a file that grew since fstat.
    auto bytes = read_at((*opened)->get(), 0, max_bytes + 1);
    if (!bytes) return std::unexpected(named(name, bytes.error()));
    // With max_bytes 10, a file grown from 10 to 12 bytes yields 11 here and is refused, not cut
    // short.
    if (bytes->size() > max_bytes) return std::unexpected(too_large);
    return std::optional<std::string>{std::move(*bytes)};
}

ReadResult read_small_file(const std::filesystem::path& dir, std::string_view name, std::size_t max_bytes,
                           const FileCheck& check) {
    return in_folder(dir, [&](int fd) { return read_small_file(fd, name, max_bytes, check); });
}

std::expected<std::string, std::string> tail_of(int fd, std::size_t max_bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
    const auto size = static_cast<std::uintmax_t>(st.st_size < 0 ? 0 : st.st_size);
    // The cap still holds if the file grows after fstat.
    if (size <= max_bytes) return read_at(fd, 0, max_bytes);
    // One byte before the window tells whether it starts a line.
    auto bytes = read_at(fd, static_cast<off_t>(size - max_bytes - 1), max_bytes + 1);
    if (!bytes) return bytes;
    // For "ab\ncd\nef" (8 bytes) and max_bytes 5, reading starts at offset 2, on the newline, and
    // all of "cd\nef" stays. With 4 it starts at "c", and only "ef" stays.
    if (auto line_end = bytes->find('\n'); line_end != std::string::npos) {
        bytes->erase(0, line_end + 1);
    } else {
        // One line longer than the window: start at a whole UTF-8 character.
        bytes->erase(0, 1);
        // A UTF-8 character has at most three continuation bytes, so the cap keeps other data from
        // being eaten away. A window starting at the second byte of E2 82 AC skips two.
        std::size_t skip = 0;
        while (skip < bytes->size() && skip < 3 && (static_cast<unsigned char>((*bytes)[skip]) & 0xC0) == 0x80) ++skip;
        bytes->erase(0, skip);
    }
    return bytes;
}

ReadResult read_tail(int dir_fd, std::string_view name, std::size_t max_bytes, const FileCheck& check) {
    struct stat st {};
    auto opened = open_regular(dir_fd, name, st);
    if (!opened) return std::unexpected(opened.error());
    if (!*opened) return std::optional<std::string>{};
    if (check) {
        if (auto problem = check(st)) return std::unexpected(named(name, *problem));
    }
    // Unlike read_small_file, size is no error here: a longer file just loses its beginning.
    auto bytes = tail_of((*opened)->get(), max_bytes);
    if (!bytes) return std::unexpected(named(name, bytes.error()));
    return std::optional<std::string>{std::move(*bytes)};
}

ReadResult read_tail(const std::filesystem::path& dir, std::string_view name, std::size_t max_bytes,
                     const FileCheck& check) {
    return in_folder(dir, [&](int fd) { return read_tail(fd, name, max_bytes, check); });
}

}  // namespace solvane::wake
