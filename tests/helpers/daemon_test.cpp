// SolvaneWakeHelper with a temporary data folder and a plain file in place
// of the RTC's wakealarm.
#include <csignal>
#include <algorithm>
#include <ctime>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "commands/process.hpp"
#include "wake/files.hpp"
#include "wake/wake_schedule.hpp"
#include "test_support.hpp"

extern char** environ;

namespace solvane::testing {
namespace {

// The text expected in the wakealarm file: UTC seconds since 1970 and a line feed. For 2099-01-01
// 07:30 that is 4070935800.
std::string epoch_line(int y, int mo, int d, int h, int mi) {
    return std::to_string(std::chrono::system_clock::to_time_t(utc(y, mo, d, h, mi, 0))) + "\n";
}

class DaemonTest : public ::testing::Test {
protected:
    DaemonTest() {
        fs::create_directories(data);
        // A value no test expects, so an untouched file cannot pass for a cleared or a set alarm.
        write_file(rtc, "123\n");
    }

    // Runs the helper for a single pass and waits for it to end. UTC is only the default zone,
    // because emplace leaves a TZ given by the caller in place.
    commands::Finished once(commands::Environment env = {}) {
        env.emplace("TZ", "UTC");
        auto done = commands::run_captured(
            SOLVANE_WAKE_HELPER, {"--once", "--data-dir", data.string(), "--wakealarm", rtc.string()}, env);
        // A helper that could not be run at all throws, which fails the test, so callers only
        // judge real exit codes.
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }
    // A failed assertion returns from this function only; the calling test goes on with the
    // schedule unchanged.
    void schedule(const std::string& text) {
        ASSERT_TRUE(wake::replace_file(data, "schedule.json", text, 0666));
    }
    std::string last_log_line() {
        auto log = read_file(data / "helper.log");
        if (log.empty()) return "";
        log.pop_back();
        // With a single line rfind finds nothing, and npos + 1 wraps to 0, so the whole text is
        // returned. For "a\nb\n" the result is "b".
        return log.substr(log.rfind('\n') + 1);
    }

    // Must stay ahead of the two paths below, which are built from it in declaration order.
    TempDir tmp{"solvane-daemon"};
    fs::path data = tmp / "Solvane";
    fs::path rtc = tmp / "wakealarm";
};

TEST_F(DaemonTest, SetsTheWakeAlarmOnlyForAnEnabledFutureTime) {
    struct Case {
        std::optional<std::string> schedule;
        std::string rtc;
        const char* logged;
    };
    // Every row but the two enabled 2099 times must end with "0". Seconds may be left out of the
    // time, but a day that does not exist, such as February 30, is refused like free text.
    const Case cases[] = {
        {std::nullopt, "0\n", "no schedule, wake alarm cleared"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":true})", epoch_line(2099, 1, 1, 7, 30),
         "wake planned for 2099-01-01T07:30:00, wake alarm set"},
        {R"({"nextWake":"2099-01-01T07:30","enabled":true})", epoch_line(2099, 1, 1, 7, 30), "wake alarm set"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":false})", "0\n", "schedule disabled"},
        {R"({"nextWake":"2000-01-01T07:30:00","enabled":true})", "0\n", "has passed, wake alarm cleared"},
        {R"({"nextWake":"2099-01-01T07:30:00","enabled":true,"enabled":true})", "0\n", "schedule unreadable"},
        {R"({"nextWake":"tomorrow","enabled":true})", "0\n", "is not a local date-time"},
        {R"({"nextWake":"2099-02-30T07:30:00","enabled":true})", "0\n", "is not a local date-time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schedule.value_or("(none)"));
        // Drops the previous row's schedule, so the row without one really runs with none.
        fs::remove(data / "schedule.json");
        if (c.schedule) schedule(*c.schedule);
        // Without this reset a row could pass on the value the row before it left behind.
        write_file(rtc, "123\n");
        auto done = once();
        EXPECT_EQ(done.exit_code, 0) << done.err;
        EXPECT_EQ(read_file(rtc), c.rtc);
        EXPECT_NE(last_log_line().find(c.logged), std::string::npos) << last_log_line();
    }
}

TEST_F(DaemonTest, ReadsTheWakeTimeInTheLocalZone) {
    schedule(wake::schedule_text({"2099-07-01T07:30:00", true, "07:30", "x"}));
    // This rule puts July on summer time, two hours ahead of UTC, so 07:30 local must be stored as
    // 05:30 UTC.
    auto done = once({{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"}});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(read_file(rtc), epoch_line(2099, 7, 1, 5, 30));
}

TEST_F(DaemonTest, TheWakealarmPathCanComeFromTheEnvironment) {
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    const auto other = tmp / "other";
    // The file has to exist beforehand, since a missing wakealarm is reported and not set.
    write_file(other, "");
    // Runs the helper directly because once() passes --wakealarm, which would leave the variable
    // untested.
    auto done = commands::run_captured(SOLVANE_WAKE_HELPER, {"--once", "--data-dir", data.string()},
                                       {{"TZ", "UTC"}, {"SOLVANE_WAKEALARM", other.string()}});
    ASSERT_TRUE(done);
    EXPECT_EQ(read_file(other), epoch_line(2099, 1, 1, 7, 30));
}

TEST_F(DaemonTest, ReportsAMissingWakealarm) {
    fs::remove(rtc);
    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    // An alarm that cannot be set is reported in the log only; the exit code stays 0.
    EXPECT_EQ(once().exit_code, 0);
    EXPECT_NE(last_log_line().find("could not be set"), std::string::npos) << last_log_line();
}

TEST_F(DaemonTest, RefusesBadOptions) {
    // An unknown option, a zero interval, an interval that is no number and an option without its
    // value must all be refused with the same exit code.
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
    // A valid, enabled future wake: if the link were followed, the wakealarm would hold the 2099
    // time instead of "0".
    write_file(elsewhere, R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    fs::create_symlink(elsewhere, data / "schedule.json");
    auto done = once();
    EXPECT_EQ(read_file(victim), "untouched\n");
    // With its log refused, the helper has to name the file on standard error.
    EXPECT_NE(done.err.find("helper.log"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(rtc), "0\n");  // a linked schedule counts as none
}

TEST_F(DaemonTest, KeepsTheLogBounded) {
    std::string old_lines;
    // 3000 lines of 52 bytes, 156000 bytes in all.
    for (int i = 0; i < 3000; ++i) old_lines += "2026-01-01 00:00:00 an old line of the helper's log\n";
    write_file(data / "helper.log", old_lines);
    once();
    const auto log = read_file(data / "helper.log");
    // The line this run adds counts towards the 200, and the next check shows that it is the
    // newest one kept.
    EXPECT_LE(std::ranges::count(log, '\n'), 200);
    EXPECT_NE(last_log_line().find("no schedule"), std::string::npos);
    EXPECT_EQ(fs::status(data / "helper.log").permissions(), static_cast<fs::perms>(0644));
}

// The daemon running on its own, seeing the host's rewrites as they happen.
class RunningDaemon {
public:
    RunningDaemon(const fs::path& data, const fs::path& rtc) {
        std::vector<std::string> words{SOLVANE_WAKE_HELPER, "--data-dir", data.string(), "--wakealarm", rtc.string(),
                                       "--recheck", "600"};
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must neither grow nor go away
        // before posix_spawn has returned.
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // The daemon gets this one variable and inherits nothing from the test's own environment.
        std::vector<std::string> env{"TZ=UTC"};
        std::vector<char*> envp{env[0].data(), nullptr};
        if (posix_spawn(&pid_, SOLVANE_WAKE_HELPER, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~RunningDaemon() { stop(); }
    // Returns the raw wait status, or -1 when there is nothing to stop. Clearing pid_ makes a
    // second call harmless, so the destructor can follow an explicit stop without signalling a
    // process number that may be in use again.
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    // Tells that the spawn succeeded and stop() has not run, not that the process is still alive.
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST_F(DaemonTest, RereadsTheScheduleWhenItChangesAndClearsTheAlarmWhenStopped) {
    RunningDaemon daemon(data, rtc);
    ASSERT_TRUE(daemon.running());
    // Waiting for the first clearing shows that the daemon is up before the schedule starts to
    // change.
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == "0\n"; }));

    schedule(R"({"nextWake":"2099-01-01T07:30:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 1, 7, 30); })) << read_file(rtc);
    schedule(R"({"nextWake":"2099-01-02T08:15:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 2, 8, 15); })) << read_file(rtc);
    // The default schedule is disabled and has no time, so the alarm must go although the file is
    // still there.
    schedule(wake::schedule_text({}));
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == "0\n"; })) << read_file(rtc);
    // Sets an alarm once more, so that the "0" found after the stop can only come from the
    // shutdown.
    schedule(R"({"nextWake":"2099-01-03T06:00:00","enabled":true})");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 3, 6, 0); })) << read_file(rtc);

    const int status = daemon.stop();
    // The daemon has to handle SIGTERM and exit with 0; being killed by the signal would fail
    // WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // stop() has waited for the process to end, so the file and the log are final and need no
    // polling.
    EXPECT_EQ(read_file(rtc), "0\n");
    EXPECT_NE(last_log_line().find("helper stopped"), std::string::npos) << last_log_line();
    const auto log = read_file(data / "helper.log");
    EXPECT_NE(log.find("helper started"), std::string::npos);
    EXPECT_NE(log.find("wake planned for 2099-01-02T08:15:00"), std::string::npos) << log;
}

}  // namespace
}  // namespace solvane::testing
