#include "wake/local_time.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace solvane::wake {

namespace {

// The wall time's fields counted as if they were UTC: a plain number of
// seconds that local offsets are subtracted from.
std::time_t as_if_utc(const LocalDateTime& w) {
    std::tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    return timegm(&tm);
}

long offset_at(std::time_t instant) {
    std::tm tm{};
    localtime_r(&instant, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

LocalDateTime local_of(std::time_t instant) {
    std::tm tm{};
    localtime_r(&instant, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<std::time_t> instants_of(const LocalDateTime& wall) {
    const std::time_t w = as_if_utc(wall);
    // No zone is more than a day from UTC, so these two instants lie on
    // either side of any change that touches this wall time.
    std::vector<std::time_t> found;
    for (long offset : {offset_at(w - 86400), offset_at(w + 86400)}) {
        const std::time_t t = w - offset;
        if (local_of(t) == wall && std::ranges::find(found, t) == found.end()) found.push_back(t);
    }
    std::ranges::sort(found);
    return found;
}

std::vector<std::time_t> resolve_local(const LocalDateTime& wall) {
    auto found = instants_of(wall);
    if (found.empty()) found.push_back(as_if_utc(wall) - offset_at(as_if_utc(wall) - 86400));
    return found;
}

std::optional<std::time_t> next_instant(const LocalDateTime& wall, std::time_t now) {
    for (std::time_t t : resolve_local(wall))
        if (t > now) return t;
    return std::nullopt;
}

void reload_time_zone() {
    // tzset() does nothing when TZ reads as it did the last time, even if the
    // zone file it names has been replaced; a different zone in between makes
    // it read the zone afresh.
    const char* current = std::getenv("TZ");
    const std::optional<std::string> saved = current ? std::optional<std::string>(current) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

LocalDateTime add_days(LocalDateTime wall, int days) {
    std::tm tm{};
    tm.tm_year = wall.year - 1900;
    tm.tm_mon = wall.month - 1;
    tm.tm_mday = wall.day + days;
    tm.tm_hour = 12;
    const std::time_t t = timegm(&tm);
    gmtime_r(&t, &tm);
    wall.year = tm.tm_year + 1900;
    wall.month = tm.tm_mon + 1;
    wall.day = tm.tm_mday;
    return wall;
}

std::optional<LocalDateTime> parse_local(std::string_view text) {
    // Fixed positions: "2026-03-09T06:45:00" or "2026-03-09T06:45".
    if (text.size() != 19 && text.size() != 16) return std::nullopt;
    auto field = [&](std::size_t at, std::size_t len, int& out) {
        auto piece = text.substr(at, len);
        if (!std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) return false;
        std::from_chars(piece.data(), piece.data() + piece.size(), out);
        return true;
    };
    LocalDateTime w;
    w.second = 0;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') return std::nullopt;
    if (!field(0, 4, w.year) || !field(5, 2, w.month) || !field(8, 2, w.day) || !field(11, 2, w.hour) ||
        !field(14, 2, w.minute))
        return std::nullopt;
    if (text.size() == 19 && (text[16] != ':' || !field(17, 2, w.second))) return std::nullopt;
    // Out-of-range fields would be silently carried into the next unit.
    if (w.month < 1 || w.month > 12 || w.day < 1 || w.hour > 23 || w.minute > 59 || w.second > 59) return std::nullopt;
    if (add_days(w, 0).day != w.day) return std::nullopt;  // 31 April and the like
    return w;
}

std::string format_local(const LocalDateTime& w) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", w.year, w.month, w.day, w.hour, w.minute,
                  w.second);
    return text;
}

}  // namespace solvane::wake
