// Wall-clock date-times in the local time zone (TZ) and the instants they
// name. A wall time can name no instant (skipped by a daylight-saving change),
// one, or two (repeated when the clocks go back).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::wake {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

// The instants at which the local clock reads `wall`, earliest first.
std::vector<std::time_t> instants_of(const LocalDateTime& wall);

// The instants of `wall`, or for a skipped wall time the one instant that
// local date arithmetic moves it to: the wall time read with the offset in
// force before the change, i.e. moved forward by the length of the gap
// (02:30 in a one-hour spring-forward gap becomes 03:30).
std::vector<std::time_t> resolve_local(const LocalDateTime& wall);

// The first instant of `wall` (or of the time a skipped wall time moves to)
// later than `now`. Whole seconds throughout: far years do not overflow.
std::optional<std::time_t> next_instant(const LocalDateTime& wall, std::time_t now);

LocalDateTime local_of(std::time_t instant);

// Makes the C library read the local zone again (TZ, or /etc/localtime when
// TZ is unset), which it otherwise reads once per process. Changes TZ for a
// moment: only for programs without other threads reading local time.
void reload_time_zone();

// Calendar days added to the date, the clock time kept.
LocalDateTime add_days(LocalDateTime wall, int days);

// "YYYY-MM-DDTHH:MM:SS" (seconds optional), the form the schedule carries.
std::optional<LocalDateTime> parse_local(std::string_view text);
std::string format_local(const LocalDateTime& wall);

}  // namespace solvane::wake
