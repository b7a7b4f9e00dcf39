// The command dispatch and every command body, with the process runner faked
// and the file system confined to a temporary root.
//
// Input: the command name, a line feed, the argument object as JSON text, a
// line feed, then bytes that arrange the surroundings (installed helpers,
// files in the data folders, time, zone, what the fake tools answer).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "host/commands/dispatch.hpp"
#include "wake/local_time.hpp"
#include "wake/folder_layout.hpp"
#include "wake/wake_schedule.hpp"
#include "fake_surroundings.hpp"
#include "fuzz_check.hpp"

namespace {

using nlohmann::json;
using solvane::fuzzing::FakeSurroundings;
namespace fs = std::filesystem;

const std::set<std::string, std::less<>> kTextCommands{"prevent_sleep",       "wake_screen",
                                                       "schedule_wake",       "update_wake_schedule",
                                                       "install_wake_helper", "uninstall_wake_helper"};
const std::set<std::string, std::less<>> kBooleanCommands{"is_wake_helper_installed", "check_sleep_permission"};

// The shell's argument errors, for one key or for the whole object, begin alike.
const std::string kArgumentErrorStart = [] {
    const std::string sample = shell::argument_error("", "", "");
    return sample.substr(0, sample.find('`'));
}();

std::string_view take_line(std::string_view& rest) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
}

bool starts_with(const nlohmann::ordered_json& value, std::string_view prefix) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with(prefix);
}

// The text of a regular file (through a link), or nothing. What stands at
// the path may be a FIFO the surroundings planted: opening it would wait for
// a writer forever.
std::optional<std::string> file_text(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path active_schedule(const FakeSurroundings& world) {
    const bool legacy_only = world.legacy_installed() && !world.current_installed();
    // The legacy helper's one shared file; the current helper's, this account's own.
    if (legacy_only) return world.root() / "Users/Shared/Ringvale" / "schedule.json";
    return world.root() / "Users/Shared/Solvane/schedules" / solvane::wake::account_schedule_name(world.context().uid);
}

std::optional<std::string> text_or_null(const json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

void check_status(const nlohmann::ordered_json& status, const FakeSurroundings& world) {
    FUZZ_CHECK(status.is_object() && status.size() == 5);
    const char* keys[] = {"installed", "daemon_loaded", "has_schedule", "next_wake", "log_tail"};
    auto it = status.begin();
    for (const char* key : keys) FUZZ_CHECK((it++).key() == key);
    FUZZ_CHECK(status["installed"] == (world.current_installed() || world.legacy_installed()));
    FUZZ_CHECK(status["daemon_loaded"].is_boolean() && status["has_schedule"].is_boolean());
    FUZZ_CHECK(status["next_wake"].is_null() || status["next_wake"].is_string());
    FUZZ_CHECK(status["log_tail"].is_null() || status["log_tail"].is_string());
    if (status["has_schedule"] == true) FUZZ_CHECK(status["next_wake"].is_string());
}

// A schedule the app wrote is a file of its own, in place of whatever stood
// there (a link, a FIFO, a file with set-id bits): read and written by its
// account alone.
void check_own_file(const FakeSurroundings& world) {
    const auto status = fs::symlink_status(active_schedule(world));
    FUZZ_CHECK(status.type() == fs::file_type::regular);
    const bool legacy_only = world.legacy_installed() && !world.current_installed();
    if (!legacy_only) FUZZ_CHECK(status.permissions() == static_cast<fs::perms>(solvane::wake::kAccountScheduleMode));
}

// What was written must read back as what was asked for.
void check_written(const FakeSurroundings& world, const json& args) {
    check_own_file(world);
    const auto text = file_text(active_schedule(world));
    FUZZ_CHECK(text.has_value());
    const auto schedule = solvane::wake::read_schedule(*text);
    FUZZ_CHECK(schedule.has_value());
    FUZZ_CHECK(schedule->next_wake == text_or_null(args, "nextWake"));
    FUZZ_CHECK(schedule->enabled == schedule->next_wake.has_value());
    FUZZ_CHECK(schedule->alarm_time == text_or_null(args, "alarmTime"));
    FUZZ_CHECK(schedule->label == text_or_null(args, "label"));
}

// The planned wake is the next moment the local clock reads hour:minute,
// within two days, and it is what the schedule file now holds.
void check_planned(const FakeSurroundings& world, const nlohmann::ordered_json& answer, unsigned hour,
                   unsigned minute) {
    constexpr std::string_view prefix = "Aufwachen geplant für ";
    FUZZ_CHECK(starts_with(answer, prefix));
    const std::string next_wake = answer.get<std::string>().substr(prefix.size());
    const auto wall = solvane::wake::parse_local(next_wake);
    FUZZ_CHECK(wall.has_value());
    bool ahead = false;
    for (std::time_t t : solvane::wake::resolve_local(*wall)) {
        const auto at = std::chrono::system_clock::from_time_t(t);
        ahead = ahead || (at > world.now() && at <= world.now() + std::chrono::hours(49));
    }
    FUZZ_CHECK(ahead);
    check_own_file(world);
    const auto text = file_text(active_schedule(world));
    FUZZ_CHECK(text.has_value());
    const auto schedule = solvane::wake::read_schedule(*text);
    FUZZ_CHECK(schedule && schedule->enabled && schedule->next_wake == next_wake);
    char alarm_time[8];
    std::snprintf(alarm_time, sizeof alarm_time, "%02u:%02u", hour, minute);
    FUZZ_CHECK(schedule->alarm_time == std::string(alarm_time));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string name(take_line(rest));
    const json args = json::parse(take_line(rest), nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded()) return -1;  // the bridge delivers parsed JSON only

    FuzzedDataProvider arrangement(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    auto& world = solvane::fuzzing::surroundings();
    world.arrange(arrangement);
    const auto kind_before = fs::symlink_status(active_schedule(world)).type();
    const auto schedule_before = file_text(active_schedule(world));

    const auto handler = solvane::commands::make_command_handler(world.context());
    const auto result = handler(name, args);
    FUZZ_CHECK(world.decoy_intact());

    const bool known =
        kTextCommands.contains(name) || kBooleanCommands.contains(name) || name == "get_wake_helper_status";
    FUZZ_CHECK(result.has_value() == known);
    if (!result) {
        FUZZ_CHECK(world.started().empty());
        return 0;
    }
    // Every answer goes to the page as JSON text: it must encode as it is.
    (void)result->value.dump();

    // A list or a text where the argument object belongs is refused, never
    // taken as a call without arguments.
    if (!args.is_object()) FUZZ_CHECK(!result->ok && starts_with(result->value, kArgumentErrorStart));
    if (!result->ok) {
        FUZZ_CHECK(result->value.is_string());
        // A refused argument stops the call before its body: nothing is
        // started and the schedule is left as it was.
        if (starts_with(result->value, kArgumentErrorStart)) {
            FUZZ_CHECK(world.started().empty());
            FUZZ_CHECK(fs::symlink_status(active_schedule(world)).type() == kind_before);
            FUZZ_CHECK(file_text(active_schedule(world)) == schedule_before);
        }
        return 0;
    }
    if (kTextCommands.contains(name)) FUZZ_CHECK(result->value.is_string());
    if (kBooleanCommands.contains(name)) FUZZ_CHECK(result->value.is_boolean());

    if (name == "check_sleep_permission") FUZZ_CHECK(result->value == true);
    if (name == "is_wake_helper_installed")
        FUZZ_CHECK(result->value == (world.current_installed() || world.legacy_installed()));
    if (name == "get_wake_helper_status") check_status(result->value, world);
    if (name == "update_wake_schedule") check_written(world, args);
    if (name == "schedule_wake")
        check_planned(world, result->value, args.at("hour").get<unsigned>(), args.at("minute").get<unsigned>());
    if (name == "prevent_sleep") {
        const auto seconds = std::to_string(std::uint64_t{args.at("minutes").get<std::uint32_t>()} * 60);
        // The hold names this process, so that it ends with it.
        FUZZ_CHECK(world.started() == (std::vector<std::vector<std::string>>{
                                          {"caffeinate", "-d", "-t", seconds, "-w", std::to_string(::getpid())}}));
    }
    if (name == "wake_screen")
        FUZZ_CHECK(world.started() == (std::vector<std::vector<std::string>>{{"caffeinate", "-u", "-t", "5"}}));
    return 0;
}
