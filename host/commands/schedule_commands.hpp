// The two commands that write the helper's schedule.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/commands/context.hpp"
#include "shell/command.hpp"

namespace solvane::commands {

shell::CommandResult update_wake_schedule(const Context& ctx, const std::optional<std::string>& next_wake,
                                          const std::optional<std::string>& alarm_time,
                                          const std::optional<std::string>& label);

// Plans the next occurrence of hour:minute local time. Times that are no
// clock time (hour above 23, minute above 59) are refused; a time skipped by
// a daylight-saving change is moved forward by the gap, a repeated one is
// planned at its earliest occurrence still to come.
shell::CommandResult schedule_wake(const Context& ctx, std::uint8_t hour, std::uint8_t minute);

}  // namespace solvane::commands
