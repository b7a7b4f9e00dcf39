// When the helper wakes the machine for what schedule.json says. nextWake is
// the time the machine must be awake; the helper wakes it kWakeLead earlier.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace solvane::wake {

// A resume can take a minute on slow machines, and the page wakes the screen
// half a minute before the alarm: two minutes covers both, and an early wake
// costs nothing but two minutes of a sleeping machine.
inline constexpr std::chrono::seconds kWakeLead{120};

struct WakePlan {
    std::optional<std::time_t> wake;  // nullopt: no wake alarm
    std::string reason;               // for the log: why this plan

    bool operator==(const WakePlan&) const = default;
};

// `text`: the schedule file's text, nullopt when there is none. The wake
// follows nextWakeEpoch when the file carries it; otherwise nextWake is read
// as a date-time of this process's zone. There, a skipped
// wall time counts at the time it moves to; a repeated one at its earliest
// occurrence still to come; a time not after `now` wakes nothing. The wake
// comes kWakeLead before nextWake, or at nextWake itself once that lead has
// begun. Works in whole seconds, so any four-digit year is planned.
WakePlan plan_wake(const std::optional<std::string>& text, std::time_t now);

}  // namespace solvane::wake
