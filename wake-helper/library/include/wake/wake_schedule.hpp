// The record the host hands to the wake helper through schedule.json, its
// exact text as written and the strict rules by which it is read back.
// Shared by the host's commands and the helper daemon so both read alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::wake {

struct WakeSchedule {
    std::optional<std::string> next_wake;
    bool enabled = false;
    std::optional<std::string> alarm_time;
    std::optional<std::string> label;
    // The instant nextWake names, in seconds since the epoch, as the app's
    // session (its time zone) reads nextWake: the helper, running in the
    // system's zone, wakes for this and reads nextWake only without it.
    std::optional<std::int64_t> instant = std::nullopt;
};

// Five lines between braces, two-space indent, no final line feed.
std::string schedule_text(const WakeSchedule& schedule);

// nullopt when the text is not a readable record: not JSON, not an object,
// trailing text, a key given twice, `enabled` missing or not a boolean, or a
// known key holding anything but a string (or null), or nextWakeEpoch
// anything but a whole number (or null).
std::optional<WakeSchedule> read_schedule(std::string_view text);

}  // namespace solvane::wake
