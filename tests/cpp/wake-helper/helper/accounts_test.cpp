// Two accounts on one machine, each a real process of its own uid (set in a
// forked child, as setpriv would), writing through the host's own commands
// into the layout the real install script makes, and the real daemon
// reading what both wrote.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "account_log.hpp"
#include "host/commands/context.hpp"
#include "host/commands/helper_status.hpp"
#include "host/commands/schedule_commands.hpp"
#include "running_daemon.hpp"
#include "script_fixture.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::testing {
namespace {

// Bare numbers are enough to switch to, so neither account needs an entry in the user database.
// The expected log texts below spell these numbers out and have to change with them.
constexpr uid_t kAnna = 65534;  // nobody
constexpr uid_t kBen = 65533;

std::string errno_name(int err) {
    switch (err) {
        case 0: return "done";
        case EACCES: return "EACCES";
        case EPERM: return "EPERM";
        default: return std::strerror(err);
    }
}

// Each test starts from a fresh installation under a temporary root. Host commands run in a forked
// child under an account's uid, while the helper is started from the test itself, which is root.
class AccountsTest : public ScriptsTest {
protected:
    void SetUp() override {
        if (!can_switch) GTEST_SKIP() << "needs root to act as two other accounts";
        // mkdtemp makes the folder for its owner alone; without this the two accounts could not
        // reach anything below it.
        fs::permissions(tmp.path(), static_cast<fs::perms>(0755));
        fs::create_directories(at("/Users/Shared"));
        fs::permissions(at("/Users/Shared"), static_cast<fs::perms>(01777));
        auto done = install();
        ASSERT_EQ(done.exit_code, 0) << done.err;
        // Opens each folder between the root and the temporary folder for the same reason. The
        // walk ends only on reaching tmp, so root must lie below it.
        for (auto dir = root; dir != tmp.path(); dir = dir.parent_path())
            fs::permissions(dir, static_cast<fs::perms>(0755));
        // A start value that none of the expected wakes equals, so a match later proves that the
        // helper wrote it.
        write_file(rtc, "123\n");
        write_script(fakes / "launchctl", "exit 0");
    }

    // Runs `call` as `uid` in a child process; its answer, or a failure text.
    std::string as(uid_t uid, const std::function<std::string()>& call) {
        auto answer = within(std::chrono::seconds(60), [&] {
            // Groups go first and the uid last, because a process that has given up root may no
            // longer change its groups. Setting the real, effective and saved ids together leaves
            // no way back to root within the child.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                return std::string("cannot become uid ") + std::to_string(uid);
            return call();
        });
        // A timeout becomes ordinary text, so it shows up as a mismatch in the caller's
        // comparison.
        return answer.value_or("did not answer");
    }
    commands::Context context(uid_t uid) const {
        commands::Context ctx;
        ctx.root = root;
        ctx.uid = uid;
        ctx.now = [] { return std::chrono::system_clock::now(); };
        // The fakes come first in the search path, so the stub launchctl is found before a real
        // one.
        ctx.child_env = {{"PATH", fakes.string() + ":/usr/bin:/bin"}};
        return ctx;
    }
    // The account's app syncing its schedule: the command's answer.
    std::string sync(uid_t uid, std::optional<std::string> next_wake) {
        // Without a next wake the command switches the account's schedule off. The prefix lets one
        // comparison cover both success and message.
        return as(uid, [&] {
            auto result = commands::update_wake_schedule(context(uid), next_wake, std::nullopt, std::nullopt);
            return std::string(result.ok ? "ok: " : "error: ") + result.value.get<std::string>();
        });
    }
    commands::Finished once() {
        // One round of the real helper, with its zone fixed to UTC so that the times in its log do
        // not depend on the machine.
        auto done = commands::run_captured(
            SOLVANE_WAKE_HELPER, {"--once", "--data-dir", data.string(), "--wakealarm", rtc.string()}, {{"TZ", "UTC"}});
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }
    fs::path file_of(uid_t uid) const { return data / "schedules" / wake::account_schedule_name(uid); }
    // Reads the log anew on each call, so it can be polled. It counts instead of merely searching,
    // because the tests need to tell one more line from an old one.
    std::size_t log_count(std::string_view text) const {
        const auto log = read_file(data / "helper.log");
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }

    const bool can_switch = ::geteuid() == 0;
    fs::path rtc = tmp / "wakealarm";
};

TEST_F(AccountsTest, EachAccountsWakeIsItsOwnAndTheEarlierOneWakes) {
    ASSERT_EQ(sync(kAnna, "2099-01-02T07:30:00"), "ok: Wake-Schedule aktualisiert: 2099-01-02T07:30:00");
    ASSERT_EQ(sync(kBen, "2099-01-01T06:00:00"), "ok: Wake-Schedule aktualisiert: 2099-01-01T06:00:00");
    // Each file must belong to the account that wrote it and be closed to the other; the mask
    // drops the file type bits from the mode.
    for (uid_t uid : {kAnna, kBen}) {
        struct stat st {};
        ASSERT_EQ(::lstat(file_of(uid).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    // Ben, trying everything an account can against Anna's wake.
    const std::string anna = file_of(kAnna).string();
    const std::string schedules = (data / "schedules").string();
    // Each attempt adds its name and result to one line, so a single comparison covers them all,
    // in this order.
    const std::string tried = as(kBen, [&] {
        std::string out;
        // errno is read right after the attempt, before another call can change it; for a success
        // it is ignored and "done" is noted.
        auto note = [&](const char* what, bool ok) {
            out += std::string(what) + ":" + errno_name(ok ? 0 : errno) + " ";
        };
        int fd = ::open(anna.c_str(), O_RDONLY);
        note("read", fd >= 0);
        fd = ::open(anna.c_str(), O_WRONLY);
        note("write", fd >= 0);
        DIR* listing = ::opendir(schedules.c_str());
        note("list", listing != nullptr);
        note("remove", ::unlink(anna.c_str()) == 0);
        // Ben needs a file of his own first: a rename without a source would fail for that reason
        // and say nothing about permissions. As the first rename is refused, the file is still
        // there for the attempt on the log.
        const std::string mine = schedules + "/.mine";
        std::FILE* made = std::fopen(mine.c_str(), "w");
        if (made) std::fclose(made);
        note("replace", ::rename(mine.c_str(), anna.c_str()) == 0);
        note("block", ::mkdir((schedules + "/" + wake::account_schedule_name(kAnna)).c_str(), 0755) == 0);
        note("log", ::rename(mine.c_str(), (data / "helper.log").c_str()) == 0);
        note("folder", ::mkdir((data / "x").c_str(), 0755) == 0);
        return out;
    });
    EXPECT_EQ(tried,
              "read:EACCES write:EACCES list:EACCES remove:EPERM replace:EPERM block:File exists log:EACCES "
              "folder:EACCES ");

    // Each app sees its own schedule only.
    for (auto [uid, expected] : {std::pair{kAnna, "2099-01-02T07:30:00"}, std::pair{kBen, "2099-01-01T06:00:00"}}) {
        // dump() writes a JSON string with its quotes, hence the quotes around the expected text.
        EXPECT_EQ(as(uid, [&] { return commands::wake_helper_status(context(uid))["next_wake"].dump(); }),
                  std::string("\"") + expected + "\"");
    }

    // The daemon wakes for the earlier of the two; when Ben's is switched
    // off, for Anna's.
    once();
    // Ben's 06:00 on 1 January comes before Anna's 07:30 on the 2nd, and the helper sets the alarm
    // two minutes ahead: 05:58.
    EXPECT_EQ(read_file(rtc), epoch_line(2099, 1, 1, 5, 58));
    ASSERT_EQ(sync(kBen, std::nullopt), "ok: Wake-Schedule deaktiviert");
    once();
    EXPECT_EQ(read_file(rtc), epoch_line(2099, 1, 2, 7, 28));
    const auto log = read_file(data / "helper.log");
    EXPECT_NE(log.find("uid 65533: wake planned for 2099-01-01T05:58:00"), std::string::npos) << log;
    EXPECT_NE(log.find("uid 65534: wake planned for 2099-01-02T07:28:00"), std::string::npos) << log;
    EXPECT_NE(log.find("uid 65533: schedule disabled"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::lstat((data / "helper.log").c_str(), &st), 0);
    // The log stays root's and readable by everyone: accounts can show it but not write to it.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The zone is changed only inside the forked child, so the test's own zone needs no restoring.
TEST_F(AccountsTest, TheSessionsZoneDecidesWhenThePersonIsWoken) {
    // Anna's session runs on Tokyo time; the machine, and so the helper, on UTC.
    const std::string answer = as(kAnna, [&] {
        ::setenv("TZ", "Asia/Tokyo", 1);
        ::tzset();
        auto result = commands::update_wake_schedule(context(kAnna), "2099-01-01T07:30:00", "07:30", "Flug");
        return result.value.get<std::string>();
    });
    // The answer repeats the local time as it was given; the conversion shows only in the alarm.
    ASSERT_EQ(answer, "Wake-Schedule aktualisiert: 2099-01-01T07:30:00");
    once();
    // 07:30 in Tokyo is 22:30 UTC the day before; the wake comes two minutes ahead.
    EXPECT_EQ(read_file(rtc), epoch_line(2098, 12, 31, 22, 28));
}

TEST_F(AccountsTest, WhatIsPlantedUnderAnAccountsNameIsRefusedAndLoggedOnce) {
    ASSERT_EQ(sync(kBen, "2099-01-03T06:00:00"), "ok: Wake-Schedule aktualisiert: 2099-01-03T06:00:00");
    RunningDaemon daemon(data, rtc);
    ASSERT_TRUE(daemon.running());
    // Waiting for Ben's alarm makes sure the daemon has finished a round before anything is
    // planted.
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 3, 5, 58); })) << read_file(rtc);

    struct Case {
        const char* what;
        uid_t by;
        std::string plant;  // bash in the schedules folder; $F is Anna's name
        const char* logged;
    };
    // Earlier than any of Ben's wakes in this test, so if a planted schedule were accepted the
    // alarm would move to 1 January and the checks below would fail.
    const std::string earlier = R"(printf '{"nextWake":"2099-01-01T06:00:00","enabled":true}')";
    const Case cases[] = {
        {"Ben's file under Anna's name", kBen, earlier + " > \"$F\"", "made by uid 65533, removed"},
        {"Ben's link under Anna's name", kBen, "ln -s /dev/zero \"$F\"", "made by uid 65533, removed"},
        {"Anna's own link", kAnna, "ln -s /etc/passwd \"$F\"", "65534.json: is a symbolic link"},
        {"Anna's own FIFO", kAnna, "mkfifo \"$F\"", "65534.json: is not a regular file"},
        {"a second hard link to Anna's file", kAnna, earlier + " > .a && ln .a \"$F\"",
         "65534.json: has more than one link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file under Anna's name, or the plant would meet the one left
        // by the case before.
        fs::remove(file_of(kAnna));
        fs::remove(data / "schedules" / ".a");
        const std::string line = "uid 65534: 65534.json refused: " + std::string(c.logged);
        // The first two cases expect the same line, so the count has to grow from its present
        // value: from 0 to 1, then from 1 to 2. This also shows that a new plant is logged again
        // even when the reason is the same.
        const auto before = log_count(line);
        const auto done = commands::run_captured(
            "/usr/bin/setpriv",
            {"--reuid=" + std::to_string(c.by), "--regid=" + std::to_string(c.by), "--clear-groups", "/bin/bash", "-c",
             "cd \"$1\" && " + c.plant, "plant", (data / "schedules").string()},
            {{"F", wake::account_schedule_name(kAnna)}});
        // Planting itself must succeed, or the case would test nothing.
        ASSERT_TRUE(done && done->exit_code == 0) << (done ? done->err : done.error());
        EXPECT_TRUE(eventually([&] { return log_count(line) == before + 1; })) << read_file(data / "helper.log");
        // More rounds, from Ben's own changes: the refusal is not said again.
        const auto said = log_count(line);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(sync(kBen, "2099-01-0" + std::to_string(4 + i) + "T06:00:00").substr(0, 3), "ok:");
            // Ben moves through the 4th, 5th and 6th. Waiting for each alarm proves that the
            // daemon has gone through another round with the plant still refused, before the log
            // is counted again.
            const auto expected = epoch_line(2099, 1, 4 + i, 5, 58);
            EXPECT_TRUE(eventually([&] { return read_file(rtc) == expected; })) << read_file(rtc);
        }
        EXPECT_EQ(log_count(line), said);
        // Nothing planted woke the machine earlier than Ben's own wake.
        EXPECT_EQ(read_file(rtc), epoch_line(2099, 1, 6, 5, 58));
    }
    // Ben's plants were taken away, so Anna's app writes again.
    fs::remove(file_of(kAnna));
    EXPECT_EQ(sync(kAnna, "2099-01-02T07:30:00"), "ok: Wake-Schedule aktualisiert: 2099-01-02T07:30:00");
    // Anna's wake on the 2nd is earlier than Ben's on the 6th, so the alarm moves to hers, two
    // minutes ahead of 07:30.
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 2, 7, 28); })) << read_file(rtc);
}

// The log allowance belongs to whoever made a file, not to the account whose name it carries: 300
// different names by one maker share a single allowance.
TEST_F(AccountsTest, OneAccountsFloodCannotPushTheOthersLinesOut) {
    RunningDaemon daemon(data, rtc);
    ASSERT_TRUE(daemon.running());
    // Ben plants under 300 other accounts' names, again and again.
    const auto done =
        commands::run_captured("/usr/bin/setpriv",
                               {"--reuid=65533", "--regid=65533", "--clear-groups", "/bin/bash", "-c",
                                "cd \"$1\" && for i in $(seq 2000 2299); do echo '{}' > \"$i.json\"; done", "flood",
                                (data / "schedules").string()},
                               {});
    ASSERT_TRUE(done && done->exit_code == 0) << (done ? done->err : done.error());
    // Waits until Ben's allowance is used up, so that Anna's line below is written while his are
    // being held back. The notice itself must appear once, not once per refused file.
    EXPECT_TRUE(eventually([&] { return log_count("further lines held back") == 1; }))
        << read_file(data / "helper.log");
    ASSERT_EQ(sync(kAnna, "2099-01-02T07:30:00"), "ok: Wake-Schedule aktualisiert: 2099-01-02T07:30:00");
    EXPECT_TRUE(eventually([&] { return read_file(rtc) == epoch_line(2099, 1, 2, 7, 28); })) << read_file(rtc);
    // Ben's allowance, and at most the odd line more it earned back meanwhile.
    const auto refused = log_count("refused: made by uid 65533");
    // The bounds come from the helper's own constant, so they follow when the allowance is
    // changed.
    EXPECT_GE(refused, static_cast<std::size_t>(helper::AccountLog::kBurst));
    EXPECT_LE(refused, static_cast<std::size_t>(helper::AccountLog::kBurst + 2));
    // What the apps show: Anna's line is among the last ten.
    const auto tail = as(kAnna, [&] { return commands::wake_helper_status(context(kAnna))["log_tail"].dump(); });
    // Read as Anna through the status command, so this covers what her app is given and not just
    // what the log file holds.
    EXPECT_NE(tail.find("uid 65534: wake planned for 2099-01-02T07:28:00"), std::string::npos) << tail;
}

}  // namespace
}  // namespace solvane::testing
