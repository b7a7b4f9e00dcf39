/*
 * Maps command names to small functions that read the arguments and call the command's body. A
 * call goes from the handler to the table lookup, then the check that the arguments are an object,
 * then the entry itself, which turns a bad key into a failure result. The table is shared by all
 * handlers and holds no surroundings; those come from the Context that each handler owns and
 * passes to the entry on every call.
 */
#include "host/commands/dispatch.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/arguments.hpp"
#include "host/commands/helper_install.hpp"
#include "host/commands/helper_status.hpp"
#include "host/commands/power.hpp"
#include "host/commands/schedule_commands.hpp"

namespace solvane::commands {

namespace {

using shell::CommandResult;
using Body = std::function<CommandResult(const Context&, const nlohmann::json&)>;

// Each entry reads its own keys in the order listed, so the first bad key is
// the one reported; no body runs unless all of them are good.
const std::map<std::string, Body, std::less<>>& commands() {
    // Built on the first call and kept for the rest of the run. The transparent std::less<> lets
    // find take a string_view without making a string.
    static const std::map<std::string, Body, std::less<>> table{
        {"prevent_sleep",
         [](const Context& ctx, const nlohmann::json& args) {
             auto minutes = read_u32("prevent_sleep", args, "minutes");
             if (!minutes) return CommandResult::failure(minutes.error());
             return prevent_sleep(ctx, *minutes);
         }},
        {"wake_screen", [](const Context& ctx, const nlohmann::json&) { return wake_screen(ctx); }},
        {"check_sleep_permission", [](const Context&, const nlohmann::json&) { return check_sleep_permission(); }},
        {"schedule_wake",
         [](const Context& ctx, const nlohmann::json& args) {
             auto hour = read_u8("schedule_wake", args, "hour");
             if (!hour) return CommandResult::failure(hour.error());
             auto minute = read_u8("schedule_wake", args, "minute");
             if (!minute) return CommandResult::failure(minute.error());
             // read_u8 lets 0 to 255 through, so an hour of 24 or a minute of 60 gets past this
             // point; the entry itself checks no clock range.
             return schedule_wake(ctx, *hour, *minute);
         }},
        {"update_wake_schedule",
         [](const Context& ctx, const nlohmann::json& args) {
             constexpr std::string_view name = "update_wake_schedule";
             // These three keys may be absent or null, which passes an empty optional on to the
             // body; only a value of another type, such as a number, fails.
             auto next_wake = read_optional_text(name, args, "nextWake");
             if (!next_wake) return CommandResult::failure(next_wake.error());
             auto alarm_time = read_optional_text(name, args, "alarmTime");
             if (!alarm_time) return CommandResult::failure(alarm_time.error());
             auto label = read_optional_text(name, args, "label");
             if (!label) return CommandResult::failure(label.error());
             return update_wake_schedule(ctx, *next_wake, *alarm_time, *label);
         }},
        {"is_wake_helper_installed",
         [](const Context& ctx, const nlohmann::json&) {
             return CommandResult::success(is_wake_helper_installed(ctx));
         }},
        {"get_wake_helper_status",
         [](const Context& ctx, const nlohmann::json&) {
             // A launchctl that does not answer in time must not read as "not
             // loaded": the page gets an error it can show instead.
             std::optional<std::string> gave_up;
             // Works on a copy so that the wrapped runner serves this one query and the shared
             // context stays unchanged. The lambda holds ctx and gave_up by reference, which holds
             // good because the copy is gone when this entry returns.
             Context watched = ctx;
             watched.run_program = [&](const std::string& program, const std::vector<std::string>& args,
                                       const Environment& env) {
                 auto finished = ctx.run_program(program, args, env);
                 // A run that timed out still comes back as a finished one, so the flag has to be
                 // looked at here. The result is passed on unchanged, and the status code carries
                 // on as usual.
                 if (finished && finished->timed_out) gave_up = "Status query failed: " + finished->err;
                 return finished;
             };
             auto status = wake_helper_status(watched);
             // Tested after the query has ended: one timeout among its runs is enough to discard
             // the whole status.
             if (gave_up) return CommandResult::failure(*gave_up);
             return CommandResult::success(std::move(status));
         }},
        {"install_wake_helper", [](const Context& ctx, const nlohmann::json&) { return install_wake_helper(ctx); }},
        {"uninstall_wake_helper", [](const Context& ctx, const nlohmann::json&) { return uninstall_wake_helper(ctx); }},
    };
    return table;
}

}  // namespace

shell::CommandHandler make_command_handler(Context ctx) {
    // Copies of the handler share this one context, and with it the same keep-awake hold. It is
    // const, so no entry can replace its members.
    auto shared = std::make_shared<const Context>(std::move(ctx));
    return [shared](std::string_view name, const nlohmann::json& args) -> std::optional<CommandResult> {
        const auto& table = commands();
        auto it = table.find(name);
        // An unknown name gives nullopt rather than a failure, which tells the caller that the
        // command is not one of these. This comes before the argument check, so an unknown name
        // gets the same answer whatever its arguments are.
        if (it == table.end()) return std::nullopt;
        // A list or a text where the argument object belongs is a wrong
        // call, not a call without arguments.
        if (!args.is_object())
            return CommandResult::failure(
                shell::arguments_error(name, std::string("expected an object, got ") + args.type_name()));
        return it->second(*shared, args);
    };
}

shell::CommandHandler make_command_handler() { return make_command_handler(default_context()); }

}  // namespace solvane::commands
