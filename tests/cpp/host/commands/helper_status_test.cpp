// is_wake_helper_installed and get_wake_helper_status.
#include "command_fixture.hpp"
#include "host/commands/helper_status.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

// Shapes what the status code reads: launchctl's listing, and the files of the current and the
// legacy helper below the test root.
class StatusTest : public CommandTest {
protected:
    // The text goes through a file and cat, so it may hold quotes or invalid bytes without shell
    // quoting. The script accepts only the argument list, then writes to standard error and exits
    // with 3, so each test using it also shows that neither changes the answer.
    void launchctl_prints(const std::string& text) {
        write_file(tmp / "launchctl.out", text);
        write_script(fakes / "launchctl", "[ \"$*\" = list ] || exit 2\ncat '" + (tmp / "launchctl.out").string() +
                                              "'\necho 'ignored' >&2\nexit 3");
    }
    // Calls the function directly and keeps the ordered JSON type, whereas run goes through the
    // command handler.
    nlohmann::ordered_json status() { return commands::wake_helper_status(ctx); }
    fs::path own_schedule() const {
        return in_root("/Users/Shared/Solvane/schedules") / wake::account_schedule_name(ctx.uid);
    }
};

TEST_F(StatusTest, InstalledNeedsProgramAndJobOfEitherHelper) {
    struct Case {
        std::vector<const char*> files;
        bool installed;
    };
    // Program and job must belong to the same helper. The last row has one file from each and
    // still counts as not installed.
    const Case cases[] = {
        {{}, false},
        {{"/usr/local/bin/SolvaneWakeHelper"}, false},
        {{"/Library/LaunchDaemons/app.solvane.wakehelper.plist"}, false},
        {{"/usr/local/bin/SolvaneWakeHelper", "/Library/LaunchDaemons/app.solvane.wakehelper.plist"}, true},
        {{"/usr/local/bin/RingvaleWakeHelper", "/Library/LaunchDaemons/app.ringvale.wakehelper.plist"}, true},
        {{"/usr/local/bin/SolvaneWakeHelper", "/Library/LaunchDaemons/app.ringvale.wakehelper.plist"}, false},
    };
    for (const auto& c : cases) {
        // Removes the files of the previous row, which would otherwise complete a pair.
        fs::remove_all(ctx.root);
        for (const char* f : c.files) write_file(in_root(f), "");
        EXPECT_EQ(run("is_wake_helper_installed").value, json(c.installed)) << c.files.size();
        EXPECT_EQ(status()["installed"], c.installed);
    }
    // A link to an existing file counts; a dangling one does not.
    fs::remove_all(ctx.root);
    install_current();
    fs::remove(in_root("/usr/local/bin/SolvaneWakeHelper"));
    fs::create_symlink(tmp / "elsewhere", in_root("/usr/local/bin/SolvaneWakeHelper"));
    EXPECT_EQ(run("is_wake_helper_installed").value, json(false));
    write_file(tmp / "elsewhere", "");
    EXPECT_EQ(run("is_wake_helper_installed").value, json(true));
}

TEST_F(StatusTest, RecordKeepsItsKeyOrderAndIsCompact) {
    launchctl_prints("");
    // With nothing installed the missing values are written as null and not left out, so a reader
    // finds the same five keys.
    EXPECT_EQ(status().dump(),
              R"({"installed":false,"daemon_loaded":false,"has_schedule":false,"next_wake":null,"log_tail":null})");
    auto through_bridge = run("get_wake_helper_status");
    EXPECT_TRUE(through_bridge.ok);
    EXPECT_EQ(through_bridge.value.dump(), status().dump());
}

TEST_F(StatusTest, DaemonLoadedIsTheLabelOfTheActiveFolderInLaunchctlList) {
    struct Case {
        bool legacy_only;
        std::string listing;
        bool loaded;
    };
    // The label searched for depends on what is installed. With the legacy helper alone it is the
    // legacy label; with nothing installed it is the current one, as the first row shows on an
    // empty root.
    const Case cases[] = {
        {false, "PID\tStatus\tLabel\n-\t0\tapp.solvane.wakehelper\n", true},
        {false, "123\t0\tcom.example.app.solvane.wakehelper.extra\n", true},  // a plain substring test
        {false, "-\t0\tapp.ringvale.wakehelper\n", false},
        {true, "-\t0\tapp.ringvale.wakehelper\n", true},
        {true, "-\t0\tapp.solvane.wakehelper\n", false},
        {false, "\xff\xfe app.solvane.wakehelper \xc3", true},  // invalid UTF-8 is replaced, not fatal
        {false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing);
        fs::remove_all(ctx.root);
        if (c.legacy_only) install_legacy();
        launchctl_prints(c.listing);
        EXPECT_EQ(status()["daemon_loaded"], c.loaded);
    }
    fs::remove(fakes / "launchctl");
    // With no launchctl to start, the answer is "not loaded" and not an error.
    ctx.child_env["PATH"] = fakes.string();
    EXPECT_EQ(status()["daemon_loaded"], false);
}

TEST_F(StatusTest, ScheduleFields) {
    launchctl_prints("");
    struct Case {
        std::optional<std::string> file;
        bool has_schedule;
        json next_wake;
    };
    // has_schedule needs both a time and enabled being true. A disabled schedule still shows its
    // time, but a file without enabled, with a duplicate key, with invalid UTF-8 or with no JSON
    // at all is discarded whole, so its time is null too.
    const Case cases[] = {
        {std::nullopt, false, nullptr},
        {R"({"nextWake":"2026-01-01T07:00:00","enabled":true})", true, "2026-01-01T07:00:00"},
        {R"({"nextWake":"2026-01-01T07:00:00","enabled":false})", false, "2026-01-01T07:00:00"},
        {R"({"nextWake":"2026-01-01T07:00:00"})", false, nullptr},
        {R"({"nextWake":null,"enabled":true})", false, nullptr},
        {R"({"nextWake":"x","enabled":true,"enabled":true})", false, nullptr},
        {"{\"nextWake\":\"\xff\",\"enabled\":true}", false, nullptr},
        {"garbage", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("(none)"));
        fs::remove_all(in_root("/Users/Shared/Solvane"));
        if (c.file) write_file(own_schedule(), *c.file);
        auto s = status();
        EXPECT_EQ(s["has_schedule"], c.has_schedule);
        // The record is ordered JSON and the expected value is not; a round trip through text
        // brings both to one type.
        EXPECT_EQ(json::parse(s["next_wake"].dump()), c.next_wake);
    }
    // Neither helper installed: the schedule still comes from the current folder.
    write_file(own_schedule(), R"({"nextWake":"n","enabled":true})");
    write_file(in_root("/Users/Shared/Ringvale/schedule.json"), R"({"nextWake":"legacy","enabled":true})");
    EXPECT_EQ(status()["next_wake"], "n");
    // Once the legacy helper is the only one installed, its schedule.json takes over, although the
    // account's own file still exists.
    install_legacy();
    EXPECT_EQ(status()["next_wake"], "legacy");
}

TEST_F(StatusTest, LogTailIsTheLastTenLines) {
    launchctl_prints("");
    std::string twenty_five;
    for (int i = 1; i <= 25; ++i) twenty_five += "line " + std::to_string(i) + "\n";
    struct Case {
        std::optional<std::string> log;
        json tail;
    };
    // A missing log is null and an empty one is "". A final newline ends the last line and opens
    // no new one, so "a\n\nb\n\n" has the lines a, empty, b, empty and gives "a\n\nb\n". A
    // carriage return is dropped only before a newline. One invalid byte sequence makes the whole
    // tail null, and 25 lines leave 16 to 25.
    const Case cases[] = {
        {std::nullopt, nullptr},
        {"", ""},
        {"\n", ""},
        {"a\r\nb\n", "a\nb"},
        {"a\nb\nc", "a\nb\nc"},
        {"a\n\nb\n\n", "a\n\nb\n"},
        {"cr\ronly\n", "cr\ronly"},
        {twenty_five, "line 16\nline 17\nline 18\nline 19\nline 20\nline 21\nline 22\nline 23\nline 24\nline 25"},
        {"ok\n\xc3\x28\n", nullptr},
        {"Früh ☀\n", "Früh ☀"},
    };
    for (const auto& c : cases) {
        // A strict dump throws on the invalid UTF-8 row, so bad bytes are replaced for the trace
        // text.
        SCOPED_TRACE(json(c.log.value_or("(none)")).dump(-1, ' ', false, json::error_handler_t::replace));
        fs::remove_all(in_root("/Users/Shared/Solvane"));
        if (c.log) write_file(in_root("/Users/Shared/Solvane/helper.log"), *c.log);
        EXPECT_EQ(json::parse(status()["log_tail"].dump()), c.tail);
    }
}

}  // namespace
}  // namespace solvane::testing
