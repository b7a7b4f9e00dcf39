#include "data_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wake/files.hpp"

namespace solvane::helper {

namespace {

constexpr off_t kMaxSchedule = 64 * 1024;
constexpr off_t kMaxLog = 64 * 1024;
constexpr std::size_t kKeptLogLines = 200;

std::string error_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

using wake::open_folder;
using wake::UniqueFd;
using wake::write_all;

std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Keeps the last lines of the log: written aside and renamed over it.
void trim_log(int dir, const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    if (starts.size() <= kKeptLogLines) return;
    const std::string kept = text.substr(starts[starts.size() - kKeptLogLines]);

    char temp[32];
    std::snprintf(temp, sizeof temp, ".helper.log.%08x", static_cast<unsigned>(std::random_device{}()));
    UniqueFd out(::openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return;
    if (!write_all(out.get(), kept) || ::fchmod(out.get(), 0644) != 0 || ::renameat(dir, temp, dir, "helper.log") != 0)
        ::unlinkat(dir, temp, 0);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> DataFolder::read_schedule() const {
    UniqueFd dir = open_folder(dir_);
    if (!dir) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(error_text("cannot open the data folder " + dir_.string()));
    }
    // Non-blocking, so a FIFO planted under the name cannot stall the daemon.
    UniqueFd file(::openat(dir.get(), "schedule.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(error_text("cannot open schedule.json"));
    }
    struct stat st{};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSchedule)
        return std::unexpected("schedule.json is not a plain file of at most 64 KiB");
    return std::optional<std::string>{read_all(file.get())};
}

std::expected<void, std::string> DataFolder::append_log(std::string_view line) const {
    UniqueFd dir = open_folder(dir_);
    if (!dir) return std::unexpected(error_text("cannot open the data folder " + dir_.string()));
    UniqueFd log(::openat(dir.get(), "helper.log", O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!log) return std::unexpected(error_text("cannot open helper.log"));
    struct stat st{};
    // A hard link to some other file would make root append to it.
    if (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return std::unexpected("helper.log is not a plain file of its own");
    std::string text(line);
    text += '\n';
    if (!write_all(log.get(), text)) return std::unexpected(error_text("cannot write helper.log"));
    if (st.st_size + static_cast<off_t>(text.size()) > kMaxLog) {
        ::lseek(log.get(), 0, SEEK_SET);
        trim_log(dir.get(), read_all(log.get()));
    }
    return {};
}

}  // namespace solvane::helper
