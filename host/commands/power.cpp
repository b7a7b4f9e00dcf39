#include "host/commands/power.hpp"

#include <string>

#include <unistd.h>

#include "host/commands/process.hpp"

namespace solvane::commands {

shell::CommandResult prevent_sleep(const Context& ctx, std::uint32_t minutes) {
    if (minutes > kMaxSleepMinutes)
        return shell::CommandResult::failure("Fehler: " + std::to_string(minutes) + " minutes is too long; at most " +
                                             std::to_string(kMaxSleepMinutes) + " minutes can be requested");
    const std::uint32_t seconds = minutes * 60;
    // -w ties the hold to this process: it ends when the host ends, however
    // it ends (a crash or SIGKILL included), not hours later.
    auto started = ctx.start_program(
        "caffeinate", {"-d", "-t", std::to_string(seconds), "-w", std::to_string(getpid())}, ctx.child_env);
    if (!started) return shell::CommandResult::failure("Fehler: " + started.error());
    // The new hold runs before the one it renews is ended, so there is no
    // gap; a call with 0 minutes (the switch turned off) thus ends the hold.
    if (ctx.keep_awake) ctx.keep_awake->replace(std::move(*started));
    return shell::CommandResult::success("Schlafmodus für " + std::to_string(minutes) + " Minuten deaktiviert");
}

shell::CommandResult wake_screen(const Context& ctx) {
    auto started = ctx.start_program("caffeinate", {"-u", "-t", "5"}, ctx.child_env);
    if (!started) return shell::CommandResult::failure("Fehler: " + started.error());
    return shell::CommandResult::success("Bildschirm aufgeweckt");
}

shell::CommandResult check_sleep_permission() { return shell::CommandResult::success(true); }

}  // namespace solvane::commands
