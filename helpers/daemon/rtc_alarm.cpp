/*
 * Writes decimal text to the given file: "0" clears the alarm, and a second write sets the new
 * time in epoch seconds.
 */
#include "rtc_alarm.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace solvane::helper {

namespace {

std::expected<void, std::string> write_value(const std::filesystem::path& file, const std::string& value) {
    int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return std::unexpected(file.string() + ": " + std::strerror(errno));
    const std::string line = value + "\n";
    ssize_t n = ::write(fd, line.data(), line.size());
    // Saved before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size()))
        return std::unexpected(file.string() + ": " + std::strerror(n < 0 ? err : EIO));
    return {};
}

}  // namespace

std::expected<void, std::string> set_wake_alarm(const std::filesystem::path& file, std::optional<std::time_t> when) {
    // The kernel's wakealarm file refuses a new time while another is pending, so the clear comes
    // first and its failure ends the call.
    if (auto cleared = write_value(file, "0"); !cleared) return cleared;
    if (!when) return {};
    return write_value(file, std::to_string(static_cast<long long>(*when)));
}

}  // namespace solvane::helper
