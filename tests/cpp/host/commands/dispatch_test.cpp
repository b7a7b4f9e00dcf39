// Names and argument types as the bridge delivers them.
#include <unistd.h>

#include <sstream>

#include "command_fixture.hpp"
#include "wake/folder_layout.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

// Adds one thing to the shared fixture: the path of the schedule file that the update command
// writes. The tests read that file before and after a command, so an answer is checked together
// with its effect on disk.
class DispatchTest : public CommandTest {
protected:
    // This account's own schedule.
    fs::path schedule_file() const {
        // The name is built from ctx.uid on each call, so it follows the account the context
        // stands for and not the one running the test.
        return in_root("/Users/Shared/Solvane/schedules") / wake::account_schedule_name(ctx.uid);
    }
};

// An unknown name gives no result at all, which differs from a result whose ok is false. The match
// is exact: other case, a trailing space, a hyphen for the underscore or an empty name each miss.
TEST_F(DispatchTest, DeclinesNamesThatAreNotExactlyACommand) {
    for (const char* name : {"Wake_Screen", "wake_screen ", "WAKE_SCREEN", "wakeScreen", "", "prevent-sleep"})
        EXPECT_FALSE(call(name).has_value()) << '"' << name << '"';
}

// One table drives three commands through their argument checks. Each refusal has to name the
// command and the offending key, and the two checks after the loop show that no refused call had
// an effect.
TEST_F(DispatchTest, RefusesBadArgumentsNamingKeyAndCommandBeforeTheBodyRuns) {
    write_recording_tool(fakes, "caffeinate", recorded);
    struct Case {
        const char* command;
        json args;
        const char* key;
    };
    // The checks are on JSON type as well as range: 720.0 is refused because it is a
    // floating-point value, though it is whole. 4294967296 is 2^32, one past the largest unsigned
    // 32-bit number, and 256 is one past the largest hour or minute byte. Keys are case-sensitive,
    // so "Minutes" leaves "minutes" missing. A null nextWake is accepted, which is why the row
    // after it names alarmTime.
    const Case cases[] = {
        {"prevent_sleep", json::object(), "minutes"},
        {"prevent_sleep", {{"minutes", "720"}}, "minutes"},
        {"prevent_sleep", {{"minutes", 720.5}}, "minutes"},
        {"prevent_sleep", {{"minutes", 720.0}}, "minutes"},
        {"prevent_sleep", {{"minutes", -1}}, "minutes"},
        {"prevent_sleep", {{"minutes", 4294967296ULL}}, "minutes"},
        {"prevent_sleep", {{"minutes", nullptr}}, "minutes"},
        {"prevent_sleep", {{"Minutes", 720}}, "minutes"},
        {"schedule_wake", {{"hour", 300}, {"minute", 0}}, "hour"},
        {"schedule_wake", {{"hour", 256}, {"minute", 0}}, "hour"},
        {"schedule_wake", {{"hour", 7}, {"minute", 256}}, "minute"},
        {"schedule_wake", {{"hour", "7"}, {"minute", 0}}, "hour"},
        {"schedule_wake", {{"hour", 7}}, "minute"},
        {"schedule_wake", {{"hour", -7}, {"minute", "x"}}, "hour"},  // first bad key in order
        {"update_wake_schedule", {{"nextWake", 5}}, "nextWake"},
        {"update_wake_schedule", {{"nextWake", nullptr}, {"alarmTime", true}}, "alarmTime"},
        {"update_wake_schedule", {{"label", json::array()}}, "label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        auto result = run(c.command, c.args);
        // An empty problem text yields just the common start of the message, so the comparison
        // holds whatever explanation follows.
        EXPECT_FALSE(result.ok);
        // The shell's own wording, with whatever problem description follows.
        const std::string expected_start = shell::argument_error(c.command, c.key, "");
        // A fatal check, since get<std::string>() on the next line throws for a value of another
        // type.
        ASSERT_TRUE(result.value.is_string());
        EXPECT_TRUE(result.value.get<std::string>().starts_with(expected_start)) << result.value;
    }
    // No body ran: no caffeinate started, no schedule written.
    EXPECT_TRUE(records(recorded, "caffeinate").empty());
    EXPECT_FALSE(fs::exists(in_root("/Users/Shared/Solvane")));
}

// Counterpart of the refusals above: values at the edge of a type pass the argument check, and
// from there on the command's body decides.
TEST_F(DispatchTest, AcceptsTheFullRangeOfEachType) {
    write_recording_tool(fakes, "caffeinate", recorded);
    // The 13 characters cut off here are exactly "Invalid time:". This wording comes from the
    // body, so 255 got past the check that stops 256.
    EXPECT_EQ(run("schedule_wake", {{"hour", 255}, {"minute", 255}}).value.get<std::string>().substr(0, 13),
              "Invalid time:");  // reaches the body, which refuses it
    EXPECT_TRUE(run("prevent_sleep", {{"minutes", 0}}).ok);
}

// Unknown keys are ignored, even when they look like a field of the answer, such as "installed".
TEST_F(DispatchTest, ExtraKeysChangeNothing) {
    EXPECT_EQ(run("check_sleep_permission", {{"x", 1}}).value, json(true));
    EXPECT_EQ(run("is_wake_helper_installed", {{"installed", true}}).value, json(false));
    // next_wake is not nextWake, so the real key counts as absent and the command switches the
    // schedule off although a time was sent.
    auto result = run("update_wake_schedule", {{"next_wake", "2026-01-01T07:00:00"}, {"extra", {1, 2}}});
    EXPECT_EQ(result.value, json("Wake-Schedule deaktiviert"));
}

TEST_F(DispatchTest, EmptyObjectForUpdateWakeScheduleIsThreeNulls) {
    const auto empty = run("update_wake_schedule", json::object());
    const auto schedule = read_file(schedule_file());
    // Two readings that were both empty would compare equal below, so the first must be shown to
    // hold something.
    ASSERT_NE(schedule, "");
    const auto nulls = run("update_wake_schedule", {{"nextWake", nullptr}, {"alarmTime", nullptr}, {"label", nullptr}});
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.value, nulls.value);
    EXPECT_EQ(schedule, read_file(schedule_file()));
}

// An empty object switches the schedule off, so reading a wrong-typed argument as "no arguments"
// would silently disable a wake. An enabled schedule is written first to make such a loss visible.
TEST_F(DispatchTest, ArgumentsThatAreNoObjectAreAnErrorNotNoArguments) {
    const auto file = schedule_file();
    ASSERT_TRUE(run("update_wake_schedule", {{"nextWake", "2099-01-01T07:30:00"}}).ok);
    const auto before = read_file(file);
    ASSERT_NE(before, "");
    for (const json& args :
         {json::array(), json::array({"2099-01-01T07:30:00"}), json("x"), json(5), json(nullptr), json(true)}) {
        SCOPED_TRACE(args.dump());
        // The second command needs no arguments, yet it must refuse a non-object just the same.
        for (const char* name : {"update_wake_schedule", "check_sleep_permission"}) {
            auto result = run(name, args);
            EXPECT_FALSE(result.ok);
            // type_name() supplies the JSON type, so 5 gives "expected an object, got number".
            EXPECT_EQ(result.value,
                      json(shell::arguments_error(name, std::string("expected an object, got ") + args.type_name())));
        }
    }
    // The schedule stays enabled: nothing was switched off.
    EXPECT_EQ(read_file(file), before);
}

// Probes the size bound from both sides: one byte too many is refused and leaves the old file as
// it was, while exactly the bound is written.
TEST_F(DispatchTest, ARefusedScheduleIsNeitherWrittenNorAnsweredAsWritten) {
    const auto file = schedule_file();
    ASSERT_TRUE(run("update_wake_schedule", {{"nextWake", "2099-01-01T07:30:00"}}).ok);
    const auto before = read_file(file);
    // The record's other bytes plus this label make one byte over the bound;
    // the instant of any moment in 2099 has ten digits, whatever the zone.
    const std::size_t other =
        wake::schedule_text({"2099-01-02T07:30:00", true, "07:30", "", std::int64_t{4070935800}}).size();
    // Each 'x' needs no escaping and adds one byte. If the record without a label took 120 bytes,
    // the label would be 65417 long and the whole 65537.
    const std::string label(wake::kMaxScheduleBytes + 1 - other, 'x');
    auto refused =
        run("update_wake_schedule", {{"nextWake", "2099-01-02T07:30:00"}, {"alarmTime", "07:30"}, {"label", label}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, json("Cannot write schedule: the schedule would be 65537 bytes, more than the 65536 the "
                                  "wake helper reads"));
    EXPECT_EQ(read_file(file), before);
    // Dropping one character from the label brings the record to exactly 65536 bytes.
    auto fits = run("update_wake_schedule",
                    {{"nextWake", "2099-01-02T07:30:00"}, {"alarmTime", "07:30"}, {"label", label.substr(1)}});
    EXPECT_TRUE(fits.ok) << fits.value;
    EXPECT_EQ(read_file(file).size(), wake::kMaxScheduleBytes);
}

TEST_F(DispatchTest, CheckSleepPermissionIsAlwaysTrue) {
    for (int i = 0; i < 3; ++i) {
        auto result = run("check_sleep_permission");
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, json(true));
    }
}

TEST_F(DispatchTest, AStatusQueryWhoseLaunchctlHangsGivesUpWithAnErrorText) {
    // A launchctl that never answers, with a child of its own: the query
    // ends at the status limit with a text saying so, and leaves neither.
    const auto pids = tmp / "pids";
    // $$ is the script's own process and $! the sleep it started. Both numbers are written before
    // wait blocks, so they can be read after the script has been stopped.
    write_script(fakes / "launchctl", "sleep 600 & echo \"$$ $!\" > '" + pids.string() + "'; wait");
    const auto result = run("get_wake_helper_status");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, json("Status query failed: launchctl did not end within 5 s and was stopped"));
    std::istringstream words(read_file(pids));
    pid_t tool = 0, child = 0;
    // Without both numbers the checks below would look up /proc/0, which does not exist, and would
    // pass for nothing.
    ASSERT_TRUE(words >> tool >> child);
    EXPECT_FALSE(fs::exists(fs::path("/proc") / std::to_string(tool))) << "reaped";
    // The sleep is a grandchild of the host, which cannot reap it itself, so its entry may linger
    // a moment and is polled for. The tool is the host's own child and must be gone as soon as the
    // call returns.
    EXPECT_TRUE(eventually([&] { return !fs::exists(fs::path("/proc") / std::to_string(child)); }));

    // One that answers is read as before.
    write_script(fakes / "launchctl", "echo '1\t0\tapp.solvane.wakehelper'");
    const auto answered = run("get_wake_helper_status");
    ASSERT_TRUE(answered.ok) << answered.value;
    EXPECT_EQ(answered.value.at("daemon_loaded"), json(true));
}

TEST_F(DispatchTest, EveryProgramIsStartedThroughTheContextsRunner) {
    // Nothing named caffeinate, launchctl or osascript lies on the children's
    // PATH: only the runners below can make these calls succeed.
    std::vector<std::vector<std::string>> started;
    // Used by the commands that start a program and go on without it. The empty return is a
    // success holding a default Started.
    ctx.start_program = [&](const std::string& program, const std::vector<std::string>& args,
                            const commands::Environment&) -> std::expected<commands::Started, std::string> {
        // Program and arguments are joined into one list per start, kept in call order for the
        // comparisons at the end.
        started.push_back({program});
        started.back().insert(started.back().end(), args.begin(), args.end());
        return {};
    };
    // Used by the commands that need the program's exit status and output. The launchctl text
    // carries the helper's label, which is what makes daemon_loaded true below.
    ctx.run_program = [&](const std::string& program, const std::vector<std::string>& args,
                          const commands::Environment&) -> std::expected<commands::Finished, std::string> {
        started.push_back({program});
        started.back().insert(started.back().end(), args.begin(), args.end());
        if (program == "launchctl") return commands::Finished{true, 0, "1\t0\tapp.solvane.wakehelper\n", ""};
        return commands::Finished{true, 0, "from the runner", ""};
    };
    // The install command looks for its script first and would otherwise fail before it reached
    // the runner.
    write_script(resources / "helpers" / "install.sh", "exit 0");

    EXPECT_EQ(run("prevent_sleep", {{"minutes", 2}}).value, json("Schlafmodus für 2 Minuten deaktiviert"));
    EXPECT_EQ(run("wake_screen").value, json("Bildschirm aufgeweckt"));
    EXPECT_EQ(run("get_wake_helper_status").value.at("daemon_loaded"), json(true));
    EXPECT_EQ(run("install_wake_helper").value, json("Wake Helper erfolgreich installiert.\nfrom the runner"));

    ASSERT_EQ(started.size(), 4u);
    // 2 minutes become 120 seconds, and -w is given this process's number.
    EXPECT_EQ(started[0], (std::vector<std::string>{"caffeinate", "-d", "-t", "120", "-w", std::to_string(getpid())}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"caffeinate", "-u", "-t", "5"}));
    EXPECT_EQ(started[2], (std::vector<std::string>{"launchctl", "list"}));
    EXPECT_EQ(started[3].at(0), "osascript");
}

}  // namespace
}  // namespace solvane::testing

namespace solvane::testing {
namespace {

TEST(DefaultContext, PutsTheStandInsFirstOnlyOnTheChildrensPath) {
    // Copied before the context is made, so the last check compares with the old value and not
    // with whatever getenv points to by then.
    const std::string own_path = std::getenv("PATH");
    auto ctx = commands::default_context();
    EXPECT_EQ(ctx.root, fs::path("/"));
    auto resources = ctx.resource_dir();
    ASSERT_TRUE(resources) << resources.error();
#if defined(__linux__)
    // The folder goes in front, so a program found there wins over one of the same name further
    // along the PATH.
    EXPECT_EQ(ctx.child_env.at("PATH"), (*resources / "stand-ins").string() + ":" + own_path);
#endif
    EXPECT_EQ(std::string(std::getenv("PATH")), own_path);
}

}  // namespace
}  // namespace solvane::testing
