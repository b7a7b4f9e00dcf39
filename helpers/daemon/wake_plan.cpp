/*
 * Turns the schedule's text into a wake time plus a reason for the log. Absent, unreadable or
 * disabled input becomes a plan without a wake, not an error.
 */
#include "wake_plan.hpp"

#include "wake/local_time.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::helper {

WakePlan plan_wake(const std::optional<std::string>& text, std::chrono::system_clock::time_point now) {
    if (!text) return {std::nullopt, "no schedule"};
    auto schedule = wake::read_schedule(*text);
    if (!schedule) return {std::nullopt, "schedule unreadable, treated as none"};
    if (!schedule->enabled || !schedule->next_wake) return {std::nullopt, "schedule disabled"};
    auto wall = wake::parse_local(*schedule->next_wake);
    if (!wall) return {std::nullopt, "nextWake \"" + *schedule->next_wake + "\" is not a local date-time"};
    // The first candidate later than now wins, so they must come earliest first; one equal to now
    // counts as passed.
    for (std::time_t t : wake::resolve_local(*wall)) {
        if (std::chrono::system_clock::from_time_t(t) > now)
            return {t, "wake planned for " + wake::format_local(wake::local_of(t))};
    }
    return {std::nullopt, "wake time " + *schedule->next_wake + " has passed"};
}

}  // namespace solvane::helper
