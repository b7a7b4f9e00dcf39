#include "wake/wake_plan.hpp"

#include "wake/local_time.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::wake {

namespace {

// Anyone can write nextWake: the log shows a bounded, quoted piece of it.
std::string bounded_quote(std::string_view text) {
    constexpr std::size_t kShown = 64;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

WakePlan plan_wake(const std::optional<std::string>& text, std::time_t now) {
    if (!text) return {std::nullopt, "no schedule"};
    auto schedule = read_schedule(*text);
    if (!schedule) return {std::nullopt, "schedule unreadable, treated as none"};
    if (!schedule->enabled || !schedule->next_wake) return {std::nullopt, "schedule disabled"};
    const std::string& next_wake = *schedule->next_wake;
    std::optional<std::time_t> due;
    if (schedule->instant) {
        // The instant the person's own session meant; the local text is
        // only for reading.
        if (*schedule->instant <= now) return {std::nullopt, "wake time " + bounded_quote(next_wake) + " has passed"};
        due = static_cast<std::time_t>(*schedule->instant);
    } else {
        // A schedule without its instant (an earlier app): read in this zone.
        auto wall = parse_local(next_wake);
        if (!wall) return {std::nullopt, "nextWake " + bounded_quote(next_wake) + " is not a local date-time"};
        due = next_instant(*wall, now);
        if (!due) return {std::nullopt, "wake time " + bounded_quote(next_wake) + " has passed"};
    }

    const std::string due_text = format_local(local_of(*due));
    const std::time_t early = *due - static_cast<std::time_t>(kWakeLead.count());
    if (early > now)
        return {early, "wake planned for " + format_local(local_of(early)) + ", " + std::to_string(kWakeLead.count()) +
                           " s before nextWake " + due_text};
    // Already inside the lead: the machine is awake now; should it sleep
    // again, it still wakes for the alarm itself.
    return {*due, "wake planned for " + due_text + ", nextWake itself (less than " + std::to_string(kWakeLead.count()) +
                      " s ahead)"};
}

}  // namespace solvane::wake
