/*
 * Reads and writes the RTC's wake alarm as decimal text, opening the file anew for each access.
 * Setting takes two writes, a clear and then the new time, so main's Applier reads the file back
 * afterwards to learn what is really held. Errors come back as text with the path and the system's
 * description.
 */
#include "rtc_alarm.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "wake/files.hpp"

namespace solvane::helper {

namespace {

std::string failure(const std::filesystem::path& file, int err) { return file.string() + ": " + std::strerror(err); }

std::expected<void, std::string> write_value(const std::filesystem::path& file, const std::string& value) {
    wake::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd) return std::unexpected(failure(file, errno));
    // sysfs takes the value in one write; a short write is a failure.
    const std::string line = value + "\n";
    ssize_t n;
    do n = ::write(fd.get(), line.data(), line.size());
    while (n < 0 && errno == EINTR);
    // A short write leaves no errno of its own, so it is reported as EIO.
    if (n != static_cast<ssize_t>(line.size())) return std::unexpected(failure(file, n < 0 ? errno : EIO));
    return {};
}

}  // namespace

// The two writes are not one step: when the second fails, the old alarm has already been cleared.
// A failed clear returns before the new time is tried.
std::expected<void, std::string> set_wake_alarm(const std::filesystem::path& file, std::optional<std::time_t> when) {
    if (auto cleared = write_value(file, "0"); !cleared) return cleared;
    if (!when) return {};
    return write_value(file, std::to_string(static_cast<long long>(*when)));
}

std::expected<std::optional<std::time_t>, std::string> read_wake_alarm(const std::filesystem::path& file) {
    wake::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(failure(file, errno));
    char buf[64];
    ssize_t n;
    do n = ::read(fd.get(), buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(failure(file, errno));
    // read() adds no terminating zero, so the view's length comes from n.
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    if (text.empty()) return std::optional<std::time_t>{};
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: `17x` is an error, not 17.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::unexpected(file.string() + ": unexpected content");
    // Zero is folded into nullopt, so that it compares equal to a plan without a wake.
    if (value == 0) return std::optional<std::time_t>{};
    return std::optional<std::time_t>{static_cast<std::time_t>(value)};
}

}  // namespace solvane::helper
