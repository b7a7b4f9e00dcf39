// Keeping the machine awake and waking the display through `caffeinate`.
#pragma once

#include <cstdint>

#include "host/commands/context.hpp"
#include "shell/command.hpp"

namespace solvane::commands {

// Seconds are passed to caffeinate in 32 bits: larger spans are refused.
inline constexpr std::uint32_t kMaxSleepMinutes = 71582788;

shell::CommandResult prevent_sleep(const Context& ctx, std::uint32_t minutes);
shell::CommandResult wake_screen(const Context& ctx);
shell::CommandResult check_sleep_permission();

}  // namespace solvane::commands
