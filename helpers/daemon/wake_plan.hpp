// What the daemon makes of the schedule file at a given moment.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace solvane::helper {

struct WakePlan {
    std::optional<std::time_t> wake;  // nullopt: no wake alarm
    std::string reason;               // for the log: why this plan

    bool operator==(const WakePlan&) const = default;
};

// `text`: the schedule file's text, nullopt when there is none. A skipped
// wall time wakes at the time it moves to; a repeated one at its earliest
// occurrence still to come; a time not after `now` wakes nothing.
WakePlan plan_wake(const std::optional<std::string>& text, std::chrono::system_clock::time_point now);

}  // namespace solvane::helper
