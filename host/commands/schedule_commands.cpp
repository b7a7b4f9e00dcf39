#include "host/commands/schedule_commands.hpp"

#include <cstdio>

#include "host/commands/helper_layout.hpp"
#include "host/commands/schedule_file.hpp"
#include "wake/files.hpp"
#include "wake/folder_layout.hpp"
#include "wake/local_time.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::commands {

namespace {

// The first instant of `wall` later than `now` (to the second: a target at
// 07:30:00 is passed from 07:30:00.000 on).
std::optional<std::time_t> next_instant(const wake::LocalDateTime& wall, std::chrono::system_clock::time_point now) {
    const std::time_t second = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    return wake::next_instant(wall, second);
}

// The instant the page's local date-time names in this session's zone (the
// zone the page computed it in): its first occurrence still to come, or,
// for a time already passed, its first one. None for a text that is no
// date-time.
std::optional<std::int64_t> instant_of(const std::optional<std::string>& next_wake,
                                       std::chrono::system_clock::time_point now) {
    if (!next_wake) return std::nullopt;
    auto wall = wake::parse_local(*next_wake);
    if (!wall) return std::nullopt;
    if (auto ahead = next_instant(*wall, now)) return *ahead;
    auto all = wake::resolve_local(*wall);
    if (all.empty()) return std::nullopt;
    return all.front();
}

}  // namespace

shell::CommandResult update_wake_schedule(const Context& ctx, const std::optional<std::string>& next_wake,
                                          const std::optional<std::string>& alarm_time,
                                          const std::optional<std::string>& label) {
    wake::WakeSchedule schedule{next_wake, next_wake.has_value(), alarm_time, label, instant_of(next_wake, ctx.now())};
    const std::string text = wake::schedule_text(schedule);
    // A file the helper would refuse to read must not be answered as written.
    if (text.size() > wake::kMaxScheduleBytes)
        return shell::CommandResult::failure("Cannot write schedule: the schedule would be " +
                                             std::to_string(text.size()) + " bytes, more than the " +
                                             std::to_string(wake::kMaxScheduleBytes) + " the wake helper reads");
    const auto active = active_helper(ctx);
    if (active.per_account) {
        if (auto made = create_schedule_folders(active.data_dir, active.schedule_dir, ctx.uid); !made)
            return shell::CommandResult::failure("Cannot create directory: " + made.error());
    } else {
        // The legacy helper's folder is shared by every account.
        if (auto made = create_folder(active.data_dir); !made)
            return shell::CommandResult::failure("Cannot create directory: " + made.error());
        set_folder_mode(active.data_dir, 0777);
    }
    const mode_t mode = active.per_account ? wake::kAccountScheduleMode : 0666;
    if (auto written = wake::replace_file(active.schedule_dir, active.schedule_name, text, mode); !written)
        return shell::CommandResult::failure("Cannot write schedule: " + written.error());

    if (!next_wake) return shell::CommandResult::success("Wake-Schedule deaktiviert");
    return shell::CommandResult::success("Wake-Schedule aktualisiert: " + *next_wake);
}

shell::CommandResult schedule_wake(const Context& ctx, std::uint8_t hour, std::uint8_t minute) {
    if (hour > 23 || minute > 59)
        return shell::CommandResult::failure("Invalid time: hour " + std::to_string(hour) + ", minute " +
                                             std::to_string(minute) +
                                             " is not a time of day (hour 0 to 23, minute 0 to 59)");

    const auto now = ctx.now();
    auto wall = wake::local_of(std::chrono::system_clock::to_time_t(now));
    wall.hour = hour;
    wall.minute = minute;
    wall.second = 0;
    auto when = next_instant(wall, now);
    if (!when) when = next_instant(wake::add_days(wall, 1), now);
    if (!when) return shell::CommandResult::failure("Invalid time: no such local time within a day");

    // The text names the instant actually planned (a skipped time shows the
    // time it moved to), so the helper reads back the same moment.
    const std::string next_wake = wake::format_local(wake::local_of(*when));
    char alarm_time[8];
    std::snprintf(alarm_time, sizeof alarm_time, "%02u:%02u", unsigned{hour}, unsigned{minute});
    wake::WakeSchedule schedule{next_wake, true, std::string(alarm_time), std::nullopt, *when};

    const auto active = active_helper(ctx);
    if (active.per_account) {
        // Nothing is written into folders that are not to be trusted.
        if (auto made = create_schedule_folders(active.data_dir, active.schedule_dir, ctx.uid); !made)
            return shell::CommandResult::failure("Write error: " + made.error());
    } else {
        (void)create_folder(active.data_dir);  // a failure shows in the write below
    }
    const auto mode = active.per_account ? std::optional<mode_t>(wake::kAccountScheduleMode) : std::nullopt;
    if (auto written =
            wake::replace_file(active.schedule_dir, active.schedule_name, wake::schedule_text(schedule), mode);
        !written)
        return shell::CommandResult::failure("Write error: " + written.error());
    return shell::CommandResult::success("Aufwachen geplant für " + next_wake);
}

}  // namespace solvane::commands
