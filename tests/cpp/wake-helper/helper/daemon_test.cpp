// SolvaneWakeHelper with a temporary data folder and a plain file in place
// of the RTC's wakealarm. The schedules are this account's own.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "host/commands/process.hpp"
#include "hostile_folder.hpp"
#include "running_daemon.hpp"
#include "test_support.hpp"
#include "wake/files.hpp"
#include "wake/folder_layout.hpp"
#include "wake/wake_schedule.hpp"

// Runs the built helper as a separate process and judges it by its effects: the text in the file
// used as the wakealarm, the lines of helper.log, the exit code and stderr. The fixture gives a
// test its own folders; a test then writes a schedule and either calls once() for a single pass or
// keeps a RunningDaemon alive and polls with eventually(). Both ways share the same data folder
// and rtc file, so a check is only meaningful if those held something else before the step under
// test.
extern char** environ;

namespace solvane::testing {
namespace {

class DaemonTest : public ::testing::Test {
protected:
    DaemonTest() {
        make_folders();
        // Neither "0" nor an expected epoch, so a cleared alarm can be told from one the helper
        // never touched.
        write_file(rtc, "123\n");
    }
    void make_folders() {
        fs::create_directories(schedules);
        // Modes are set after creation because the umask would otherwise take bits away. 01733
        // lets other accounts create files in schedules but not list it, and the sticky bit keeps
        // them from removing one another's.
        fs::permissions(data, static_cast<fs::perms>(0755));
        fs::permissions(schedules, static_cast<fs::perms>(01733));
    }

    // Runs a single pass and waits for its end. Failing to get a result at all throws; a nonzero
    // exit code is returned for the caller to check.
    commands::Finished once(commands::Environment env = {}) {
        // emplace leaves an existing key alone, so a test that passes its own TZ keeps it; the
        // others get UTC, where the local time in a schedule is also the UTC time.
        env.emplace("TZ", "UTC");
        auto done = commands::run_captured(SOLVANE_WAKE_HELPER,
                                           {"--once", "--data-dir", data.string(), "--wakealarm", rtc.string()}, env);
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }
    // ASSERT_TRUE needs a function returning void. A failed write is recorded, but it ends only
    // this function, not the calling test.
    void schedule(const std::string& text) { ASSERT_TRUE(wake::replace_file(schedules, own, text, 0600)); }
    std::string last_log_line() {
        auto log = read_file(data / "helper.log");
        if (log.empty()) return "";
        // Drops the final newline so that rfind meets the one before the last line: "a\nb\n" gives
        // "b". With a single line rfind returns npos, and npos + 1 wraps to 0, which yields the
        // whole line.
        log.pop_back();
        return log.substr(log.rfind('\n') + 1);
    }

    // Members are initialised in the order declared: data and rtc are built from tmp, and
    // schedules from data, so tmp must stay first.
    TempDir tmp{"solvane-daemon"};
    fs::path data = tmp / "Solvane";
    fs::path schedules = data / "schedules";
    const std::string own = wake::account_schedule_name(::getuid());
    fs::path rtc = tmp / "wakealarm";
};

TEST_F(DaemonTest, SetsTheWakeAlarmOnlyForAnEnabledFutureTime) {
    struct Case {
        std::optional<std::string> schedule;
        std::string rtc;
        const char* logged;
    };
    // A wake is planned 120 s ahead, so 07:30:00 is expected as 07:28:00. Passed, disabled,
    // repeated-key and impossible dates such as 30 February must all clear the alarm, not leave
    // the old value.
    const Case cases[] = {
        {std::nullopt, "0\n", "no wake to come, wake alarm cleared"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":true})", epoch_line(2099, 1, 1, 7, 28),
         "wake planned for 2099-01-01T07:28:00, 120 s before nextWake 2099-01-01T07:30:00, wake alarm set"},
        {R"({"nextWake":"2099-01-01T07:30","enabled":true})", epoch_line(2099, 1, 1, 7, 28), "wake alarm set"},
        // Far years are planned in whole seconds, not taken for passed.
        {R"({"nextWake":"2300-01-01T07:30:00","enabled":true})", epoch_line(2300, 1, 1, 7, 28), "wake alarm set"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":false})", "0\n", "schedule disabled"},
        {R"({"nextWake":"2000-01-01T07:30:00","enabled":true})", "0\n", "has passed"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":true,"enabled":true})", "0\n", "schedule unreadable"},
        {R"({"nextWake":"tomorrow","enabled":true})", "0\n", "is not a local date-time"},
        {R"({"nextWake":"2099-02-30T07:30:00","enabled":true})", "0\n", "is not a local date-time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schedule.value_or("(none)"));
        // The schedule and log of the case before must go, or the row without a schedule would
        // find one and the log searches could match old lines.
        fs::remove(schedules / own);
        fs::remove(data / "helper.log");
        if (c.schedule) schedule(*c.schedule);
        write_file(rtc, "123\n");
        auto done = once();
        EXPECT_EQ(done.exit_code, 0) << done.err;
        EXPECT_EQ(read_file(rtc), c.rtc);
        const auto log = read_file(data / "helper.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // What is said about the file names the account it belongs to.
        if (c.schedule) {
            EXPECT_NE(log.find("uid " + std::to_string(::getuid()) + ": "), std::string::npos) << log;
        }
        // The last line reports what became of the alarm, so it must agree with the value in rtc,
        // whatever was said about the schedule before it.
        const char* outcome = c.rtc == "0\n" ? "wake alarm cleared" : "wake alarm set";
        EXPECT_NE(last_log_line().find(outcome), std::string::npos) << last_log_line();
    }
}

TEST_F(DaemonTest, ReadsTheWakeTimeInTheLocalZone) {
    schedule(wake::schedule_text({"2099-07-01T07:30:00", true, "07:30", "x"}));
    // A POSIX rule string, in which -1 means one hour east of UTC. On 1 July summer time makes it
    // two hours, so 07:30 local is 05:30 UTC, and 120 s earlier is 05:28.
    auto done = once({{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(read_file(rtc), epoch_line(2099, 7, 1, 5, 28));
}

TEST_F(DaemonTest, TheWakealarmPathCanComeFromTheEnvironment) {
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    const auto other = tmp / "other";
    write_file(other, "");
    // once() would pass --wakealarm; here the variable alone names the file.
    auto done = commands::run_captured(SOLVANE_WAKE_HELPER, {"--once", "--data-dir", data.string()},
                                       {{"TZ", "UTC"}, {"SOLVANE_WAKEALARM", other.string()}});
    ASSERT_TRUE(done);
    EXPECT_EQ(read_file(other), epoch_line(2099, 1, 1, 7, 28));
}

TEST_F(DaemonTest, ReportsAMissingWakealarm) {
    fs::remove(rtc);
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    // An alarm that cannot be set is no reason for a failing exit code; it is told in the log.
    EXPECT_EQ(once().exit_code, 0);
    EXPECT_NE(last_log_line().find("could not be set"), std::string::npos) << last_log_line();
}

TEST_F(DaemonTest, RefusesBadOptions) {
    // An unknown option, a zero interval, one that is no number, and an option without its value.
    // The first element spells out the type that the other braces take.
    for (auto args : {std::vector<std::string>{"--bogus"}, {"--recheck", "0"}, {"--recheck", "x"}, {"--data-dir"}}) {
        auto done = commands::run_captured(SOLVANE_WAKE_HELPER, args, {});
        ASSERT_TRUE(done);
        EXPECT_EQ(done->exit_code, 64);
        EXPECT_TRUE(done->err.starts_with("SolvaneWakeHelper: ")) << done->err;
    }
}

TEST_F(DaemonTest, FollowsNoLinkPlantedInTheSharedFolder) {
    const auto victim = tmp / "victim";
    write_file(victim, "untouched\n");
    fs::create_symlink(victim, data / "helper.log");
    const auto elsewhere = tmp / "elsewhere.json";
    // The linked file holds a valid schedule, so following the link would show up as an epoch in
    // rtc.
    write_file(elsewhere, R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    fs::create_symlink(elsewhere, schedules / own);
    auto done = once();
    EXPECT_EQ(read_file(victim), "untouched\n");
    EXPECT_NE(done.err.find("helper.log"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(rtc), "0\n");  // a linked schedule counts as none
}

TEST_F(DaemonTest, KeepsTheLogBounded) {
    std::string old_lines;
    for (int i = 0; i < 3000; ++i) old_lines += "2026-01-01 00:00:00 an old line of the helper's log\n";
    write_file(data / "helper.log", old_lines);
    once();
    const auto log = read_file(data / "helper.log");
    // The line added by this run counts towards the 200 too, and the next check shows that
    // trimming spares it.
    EXPECT_LE(std::ranges::count(log, '\n'), 200);
    EXPECT_NE(last_log_line().find("no wake to come"), std::string::npos);
    EXPECT_EQ(fs::status(data / "helper.log").permissions(), static_cast<fs::perms>(0644));
}

TEST_F(DaemonTest, RereadsTheScheduleWhenItChangesAndClearsTheAlarmWhenStopped) {
    // The re-check is left at 600 s, so the updates below must come from noticing the changed
    // file.
    RunningDaemon daemon(data, rtc);
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == "0\n"; }));

    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); })) << read_file(rtc);
    schedule(R"({"nextWake":"2099-01-02T08:15:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 2, 8, 13); })) << read_file(rtc);
    schedule(wake::schedule_text({}));
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == "0\n"; })) << read_file(rtc);
    // An alarm is set again before the stop, so that the "0" read afterwards can only come from
    // the helper clearing it on its way out.
    schedule(R"({"nextWake":"2099-01-03T06:00:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 3, 5, 58); })) << read_file(rtc);

    const auto status = daemon.stop();
    ASSERT_TRUE(status) << "the helper did not stop";
    // A clean exit with 0 shows that SIGTERM was handled; a process killed by the signal would
    // fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(read_file(rtc), "0\n");
    EXPECT_NE(last_log_line().find("helper stopped"), std::string::npos) << last_log_line();
    const auto log = read_file(data / "helper.log");
    EXPECT_NE(log.find("helper started"), std::string::npos);
    EXPECT_NE(log.find("uid " + std::to_string(::getuid()) + ": wake planned for 2099-01-02T08:13:00"),
              std::string::npos)
        << log;
}

TEST_F(DaemonTest, KeepsTheLogWithinItsByteBound) {
    // Few lines, but long ones: the bound is in bytes.
    std::string long_lines;
    // 201 lines of 30,001 bytes make 6,030,201 bytes. Cutting to 200 lines alone would still leave
    // about 6 MB.
    for (int i = 0; i < 201; ++i) long_lines += std::string(30000, 'x') + "\n";
    write_file(data / "helper.log", long_lines);
    once();
    EXPECT_LE(fs::file_size(data / "helper.log"), wake::kMaxLogBytes);
    EXPECT_NE(last_log_line().find("no wake to come"), std::string::npos);
}

TEST_F(DaemonTest, EscapesControlCharactersSoNoLineCanBeForged) {
    write_file(data / "helper.log", "");
    // The value carries a newline followed by text shaped like a log entry. Logged raw, it would
    // read as a line of the helper's own.
    schedule(wake::schedule_text(
        {"2099-01-01T07:30:00\n2026-01-01 00:00:00 wake alarm set\r\x1b[2J", true, std::nullopt, std::nullopt}));
    once();
    const auto log = read_file(data / "helper.log");
    // What is said of the file, and what became of the alarm.
    EXPECT_EQ(std::ranges::count(log, '\n'), 2) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos);
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    // The newline must appear as the four characters \x0a, keeping the whole value on one line.
    EXPECT_NE(log.find("07:30:00\\x0a2026-01-01"), std::string::npos) << log;
}

TEST_F(DaemonTest, RemovesOnlyStaleTemporariesOfTheWriters) {
    const auto victim = tmp / "victim";
    write_file(victim, "untouched\n");
    // Sets both times two minutes back. AT_SYMLINK_NOFOLLOW ages a link itself instead of the file
    // it points to.
    auto age = [](const fs::path& file) {
        const timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << file;
    };
    struct Case {
        fs::path file;
        bool old, removed;
    };
    // Only a dot, the target's name, a dot and eight lowercase hex digits make a temporary.
    // Capitals, seven digits, a missing dot, a name that is no account number, a leading zero or
    // the wrong folder must each save the file.
    const Case cases[] = {
        {schedules / ".1000.json.0123abcd", true, true},   {data / ".helper.log.deadbeef", true, true},
        {schedules / ".1000.json.89abcdef", false, false},  // a writer may be at work
        {schedules / ".1000.json.0123ABCD", true, false},  {schedules / ".1000.json.0123abc", true, false},
        {schedules / "1000.json.0123abcd", true, false},   {schedules / ".other.json.0123abcd", true, false},
        {schedules / ".01.json.0123abcd", true, false},    {data / ".1000.json.0123abcd", true, false},
    };
    for (const auto& c : cases) {
        write_file(c.file, "{}");
        if (c.old) age(c.file);
    }
    // This link and the directory below have a matching name and age, but are not regular files,
    // so they must stay.
    fs::create_symlink(victim, schedules / ".1000.json.11111111");
    age(schedules / ".1000.json.11111111");
    fs::create_directory(schedules / ".1000.json.22222222");
    age(schedules / ".1000.json.22222222");

    once();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
    EXPECT_TRUE(fs::is_symlink(schedules / ".1000.json.11111111"));
    EXPECT_EQ(read_file(victim), "untouched\n");
    EXPECT_TRUE(fs::is_directory(schedules / ".1000.json.22222222"));
    EXPECT_NE(read_file(data / "helper.log").find("removed 2 stale temporary file(s)"), std::string::npos);
}

TEST_F(DaemonTest, EveryHostileFolderStateEndsInAnAnswerNotAHang) {
    if (!can_plant_as_other_account()) GTEST_SKIP() << "needs root and setpriv to plant files as nobody";
    // Account 1000's name is the target; this account's own schedule must
    // keep working beside whatever is planted there.
    const std::string victim = "1000.json";
    int round = 0;
    for (const auto& state : hostile_states()) {
        SCOPED_TRACE(state.name);
        // Starts from nothing so that one state's leftovers cannot affect the next; the numbered
        // out folder is new each round for the same reason.
        fs::remove_all(data);
        const fs::path out = tmp / ("nobody-" + std::to_string(round++));
        plant_as_other_account(state, data, out, victim);
        if (!state.in_parent) schedule(kValidSchedule);
        write_file(rtc, "123\n");
        // A time limit turns a hang into a failed assertion. The exit code comes first in the
        // text, so the "0\n" prefix below means success and the rest is stderr.
        auto done = within(std::chrono::seconds(60), [&] {
            auto finished = once();
            return std::to_string(finished.exit_code) + "\n" + finished.err;
        });
        ASSERT_TRUE(done) << "the helper did not finish";
        EXPECT_TRUE(done->starts_with("0\n")) << *done;
        EXPECT_EQ(read_file(rtc), state.breaks_folder ? "0\n" : epoch_line(2099, 1, 1, 7, 28));
        if (state.breaks_log) {
            EXPECT_NE(done->find("(log: "), std::string::npos) << *done;
        } else {
            const auto log = read_file(data / "helper.log");
            EXPECT_LE(log.size(), wake::kMaxLogBytes);
            EXPECT_NE(last_log_line().find("wake alarm set"), std::string::npos) << last_log_line();
            // Refused once, charged to nobody, and taken away: it would keep
            // account 1000 from writing its own.
            const std::string refused = "uid 1000: 1000.json refused: made by uid 65534, removed";
            EXPECT_NE(log.find(refused), std::string::npos) << log;
            // symlink_status looks at the entry itself; a plain exists() would follow a link and
            // call a dangling one absent.
            EXPECT_FALSE(fs::exists(fs::symlink_status(data / "schedules" / victim)));
        }
        if (state.breaks_folder && fs::is_symlink(data)) {
            EXPECT_EQ(read_file(out / "real" / "helper.log"), "a line\n");
        }
    }
}

TEST_F(DaemonTest, ReadsTheZoneAgainEachRound) {
    const auto zone = tmp / "localtime";
    fs::copy_file("/usr/share/zoneinfo/UTC", zone);
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    // The leading colon makes TZ name a zone file. With a one-second re-check the replaced file is
    // soon read again.
    RunningDaemon daemon(data, rtc, 1, ":" + zone.string());
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); })) << read_file(rtc);
    // The system is told another zone: the file is replaced, TZ stays.
    fs::copy_file("/usr/share/zoneinfo/Europe/Berlin", tmp / "localtime.new");
    // A rename swaps the file in one step, so the helper cannot read a half-copied zone. Berlin is
    // one hour ahead in January, which moves 07:28 UTC to 06:28.
    fs::rename(tmp / "localtime.new", zone);
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 6, 28); })) << read_file(rtc);
}

TEST_F(DaemonTest, SetsTheAlarmAgainWhenTheRtcNoLongerHoldsIt) {
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    RunningDaemon daemon(data, rtc, 1);
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); })) << read_file(rtc);
    // The alarm went off, or something else cleared it.
    write_file(rtc, "\n");
    // The schedule has not changed, so this passes only if the re-check looks at what the RTC
    // holds, not just at the file.
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); })) << read_file(rtc);
}

TEST_F(DaemonTest, PlansAgainAtTheWakeItSetRatherThanAtTheRecheck) {
    // The early wake clears the RTC when it goes off; by then the alarm
    // itself must be set, not a ten-minute re-check later.
    const std::time_t due = std::time(nullptr) + 120 + 10;
    std::tm tm{};
    gmtime_r(&due, &tm);
    char next_wake[32];
    std::strftime(next_wake, sizeof next_wake, "%Y-%m-%dT%H:%M:%S", &tm);
    schedule(std::string(R"({"nextWake":")") + next_wake + R"(","enabled":true})");
    RunningDaemon daemon(data, rtc, 600);
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == std::to_string(due - 120) + "\n"; })) << read_file(rtc);
    write_file(rtc, "\n");  // as the kernel leaves it once the alarm went off
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == std::to_string(due) + "\n"; })) << read_file(rtc);
    EXPECT_NE(last_log_line().find("nextWake itself"), std::string::npos) << last_log_line();
}

TEST_F(DaemonTest, ABusyFolderDoesNotPostponeTheRecheck) {
    fs::remove(rtc);  // the first set fails; only the re-check retries it
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    RunningDaemon daemon(data, rtc, 2);
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return last_log_line().find("could not be set") != std::string::npos; }));
    write_file(rtc, "");
    std::atomic<bool> busy = true;
    // Writes every 50 ms, far more often than the two-second re-check. If each change restarted
    // that wait, it would never run out.
    std::thread writer([&] {
        for (int i = 0; busy; ++i) {
            write_file(schedules / "unrelated.txt", std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const bool set = eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); });
    // The writer must be stopped and joined before the scope ends, since destroying a joinable
    // std::thread terminates the program.
    busy = false;
    writer.join();
    EXPECT_TRUE(set) << read_file(rtc);
}

TEST_F(DaemonTest, WatchesTheFolderAgainWhenItComesBack) {
    RunningDaemon daemon(data, rtc, 600);
    ASSERT_TRUE(daemon.running());
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == "0\n"; }));
    fs::remove_all(data);
    EXPECT_TRUE(eventually([&] { return !fs::exists(data); }));
    // The path is the same but the directory is a new one, so a watch on the removed folder would
    // not report the schedule written next.
    make_folders();
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    // Long before the ten-minute re-check.
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 28); })) << read_file(rtc);
}

TEST_F(DaemonTest, AStopRequestDuringAnUpdateIsHonouredAtOnce) {
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        RunningDaemon daemon(data, rtc, 600);
        ASSERT_TRUE(daemon.running());
        // Waits until the helper is at work, so the signal does not land during its start.
        EXPECT_TRUE(
            eventually([&] { return read_file(data / "helper.log").find("helper started") != std::string::npos; }));
        // The stop lands while the rewrite is being taken in.
        schedule(R"({"nextWake":"2099-01-0)" + std::to_string(i + 1) + R"(T07:30:00","enabled":true})");
        const auto status = daemon.stop();
        ASSERT_TRUE(status) << "the helper did not stop";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_EQ(read_file(rtc), "0\n");
        // Otherwise the next round would find this round's "helper started" and not wait for its
        // own daemon.
        fs::remove(data / "helper.log");
    }
}

}  // namespace
}  // namespace solvane::testing
