// update_wake_schedule and schedule_wake in a temporary root.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "command_fixture.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

// Absolute paths as the commands use them; the tests pass them through in_root before touching the
// disk. This one belongs to the current helper, and the legacy helper's folder has a different
// layout, which is why schedule_file has to know which of the two it is given.
constexpr const char* kSolvane = "/Users/Shared/Solvane";
constexpr const char* kRingvale = "/Users/Shared/Ringvale";
// Central European time with its daylight-saving rules, independent of the
// machine's zone files: spring forward 29 March 2026 02:00 -> 03:00, fall
// back 25 October 2026 03:00 -> 02:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Uses lstat, so a symbolic link is reported as itself and not as its target. The mask 07777 keeps
// the setuid, setgid and sticky bits along with the nine permission bits; without them 01733 would
// read as 0733 and the sticky check below would fail.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Each test runs a command and then looks at what landed on disk. The two helpers below hold the
// knowledge of both folder layouts, so a layout change is made here and not in every test.
class ScheduleTest : public CommandTest {
protected:
    // Where the account's schedule lies: its own file in the current helper's
    // schedules folder, the one shared file in the legacy helper's folder.
    fs::path schedule_file(const char* folder = kSolvane) const {
        // Compared through string_view so that the characters count; comparing the two pointers
        // would depend on where the literals are stored.
        if (std::string_view(folder) == kRingvale) return in_root(folder) / "schedule.json";
        return in_root(folder) / "schedules" / wake::account_schedule_name(ctx.uid);
    }
    // Gives back the whole text, so comparisons cover key order, indentation and the missing final
    // newline as well as the values.
    std::string schedule(const char* folder = kSolvane) { return read_file(schedule_file(folder)); }
};

// Runs four updates one after the other in the same root, comparing answer and file after each,
// then checks the folders and modes they left behind.
TEST_F(ScheduleTest, UpdateWritesTheRecordAndAnswers) {
    // The instant is the local date-time read in the session's zone.
    ScopedTz tz("JST-9");
    // POSIX zone strings count westward, so JST-9 is nine hours ahead of UTC: 06:45 on 9 March in
    // that zone is 21:45 UTC on 8 March.
    const std::string tokyo_0645 = std::to_string(utc_seconds(2026, 3, 8, 21, 45));
    struct Case {
        json args;
        const char* answer;
        std::string file;
    };
    // The enabled field follows nextWake alone: null switches it off even when an alarm time is
    // given, and a text that is no date still switches it on, with a null nextWakeEpoch. A label
    // left out is written as null. The last case has quotes and a newline that must be escaped,
    // while the umlaut stays as it is.
    const Case cases[] = {
        {{{"nextWake", nullptr}, {"alarmTime", nullptr}, {"label", nullptr}},
         "Wake-Schedule deaktiviert",
         "{\n  \"nextWake\": null,\n  \"enabled\": false,\n  \"alarmTime\": null,\n  \"label\": null,\n"
         "  \"nextWakeEpoch\": null\n}"},
        {{{"nextWake", nullptr}, {"alarmTime", "07:30"}},
         "Wake-Schedule deaktiviert",
         "{\n  \"nextWake\": null,\n  \"enabled\": false,\n  \"alarmTime\": \"07:30\",\n  \"label\": null,\n"
         "  \"nextWakeEpoch\": null\n}"},
        {{{"nextWake", "not a date"}, {"alarmTime", "07:30"}, {"label", "Arbeit"}},
         "Wake-Schedule aktualisiert: not a date",
         "{\n  \"nextWake\": \"not a date\",\n  \"enabled\": true,\n  \"alarmTime\": \"07:30\",\n  \"label\": "
         "\"Arbeit\",\n  \"nextWakeEpoch\": null\n}"},
        {{{"nextWake", "2026-03-09T06:45:00"}, {"alarmTime", "06:45"}, {"label", "Say \"hi\"\nÄrger"}},
         "Wake-Schedule aktualisiert: 2026-03-09T06:45:00",
         "{\n  \"nextWake\": \"2026-03-09T06:45:00\",\n  \"enabled\": true,\n  \"alarmTime\": \"06:45\",\n"
         "  \"label\": \"Say \\\"hi\\\"\\nÄrger\",\n  \"nextWakeEpoch\": " +
             tokyo_0645 + "\n}"},
    };
    // The root is not emptied between cases, so from the second case on each update also has to
    // replace the file the one before it wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto result = run("update_wake_schedule", c.args);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, json(c.answer));
        EXPECT_EQ(schedule(), c.file);
    }
    // Folders made by the app before the helper is installed have the
    // helper's layout: the data folder closed to others, the schedules
    // folder sticky and unlistable; the account's file is its own.
    EXPECT_EQ(mode_of(in_root(kSolvane)), 0755u);
    // 01733 gives the owner everything and others only write and search: they can add a file of
    // their own but not list the folder, and the sticky bit keeps them from removing or renaming
    // files that are not theirs.
    EXPECT_EQ(mode_of(in_root(kSolvane) / "schedules"), 01733u);
    EXPECT_EQ(mode_of(schedule_file()), 0600u);
    // Only the account's file remains: the temporary file was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(in_root(kSolvane) / "schedules"), fs::directory_iterator()), 1);
    // The one entry is the schedules folder itself, so nothing was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(in_root(kSolvane)), fs::directory_iterator()), 1);
}

// The legacy folder is chosen in just one of the four combinations, when the legacy helper is
// installed alone. With neither or both installed, the current folder is used. Both commands must
// agree on this, and the folder not chosen must not even be created.
TEST_F(ScheduleTest, ActiveFolderFollowsWhichHelperIsInstalled) {
    struct Case {
        bool current, legacy;
        const char* folder;
        const char* other;
    };
    const Case cases[] = {
        {false, false, kSolvane, kRingvale},
        {true, false, kSolvane, kRingvale},
        {false, true, kRingvale, kSolvane},
        {true, true, kSolvane, kRingvale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + std::to_string(c.legacy));
        // Takes away the helpers and folders of the previous case; an install left over would
        // change which folder is active.
        fs::remove_all(ctx.root);
        if (c.current) install_current();
        if (c.legacy) install_legacy();
        EXPECT_TRUE(run("update_wake_schedule", {{"nextWake", "x"}}).ok);
        EXPECT_TRUE(fs::exists(schedule_file(c.folder)));
        EXPECT_FALSE(fs::exists(in_root(c.other)));
        // Without this the file written by the first command would still be there, and the
        // existence check after schedule_wake would pass whatever that command did.
        fs::remove_all(in_root(c.folder));
        EXPECT_TRUE(run("schedule_wake", {{"hour", 7}, {"minute", 0}}).ok);
        EXPECT_TRUE(fs::exists(schedule_file(c.folder)));
        EXPECT_FALSE(fs::exists(in_root(c.other)));
    }
}

TEST_F(ScheduleTest, HelperNeedsBothItsFiles) {
    write_file(in_root("/usr/local/bin/SolvaneWakeHelper"), "");
    install_legacy();
    // The current program without its job description is not installed, so
    // the legacy folder is the one in use.
    EXPECT_TRUE(run("update_wake_schedule", {{"nextWake", "x"}}).ok);
    EXPECT_TRUE(fs::exists(in_root(kRingvale) / "schedule.json"));
}

// The two commands word the same obstacle differently: update_wake_schedule names the directory it
// could not create, while schedule_wake reports a write error with the system's text.
TEST_F(ScheduleTest, PlainFileInPlaceOfTheFolder) {
    write_file(in_root(kSolvane), "not a folder");
    auto update = run("update_wake_schedule", {{"nextWake", "x"}});
    EXPECT_FALSE(update.ok);
    EXPECT_TRUE(update.value.get<std::string>().starts_with("Cannot create directory: ")) << update.value;
    auto wake = run("schedule_wake", {{"hour", 7}, {"minute", 0}});
    EXPECT_FALSE(wake.ok);
    EXPECT_EQ(wake.value, json("Write error: Not a directory"));
    EXPECT_EQ(read_file(in_root(kSolvane)), "not a folder");
}

TEST_F(ScheduleTest, UnwritableFolderReportsTheWriteFailure) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(in_root(kSolvane));
    // Read and search without write: the path can still be looked up, but nothing can be created
    // inside it, which gives the permission error expected below.
    fs::permissions(in_root(kSolvane), fs::perms::owner_read | fs::perms::owner_exec);
    auto result = run("schedule_wake", {{"hour", 7}, {"minute", 0}});
    EXPECT_EQ(result.value, json("Write error: Permission denied"));
}

TEST_F(ScheduleTest, PlantedLinksRedirectNeitherTheWriteNorTheModeChange) {
    // A link stands under the account's own name...
    const auto victim = tmp / "victim.txt";
    write_file(victim, "precious");
    // Sets a known mode of 0600, so that a mode change made through the link would show in the
    // check further down.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(schedule_file().parent_path());
    fs::create_symlink(victim, schedule_file());
    EXPECT_TRUE(run("update_wake_schedule", {{"nextWake", "x"}}).ok);
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(mode_of(victim), 0600u);
    // The new file took the place of the link itself, which is why the target kept its content.
    EXPECT_FALSE(fs::is_symlink(schedule_file()));
    EXPECT_NE(schedule().find("\"x\""), std::string::npos);

    // The first command has turned the link into a plain file, so it must be removed and the link
    // planted again before the second command meets the same situation.
    fs::remove(schedule_file());
    fs::create_symlink(victim, schedule_file());
    EXPECT_TRUE(run("schedule_wake", {{"hour", 7}, {"minute", 0}}).ok);
    EXPECT_EQ(read_file(victim), "precious");

    // ...or a link to a folder of ours stands where the data folder belongs.
    const auto private_dir = tmp / "private";
    fs::create_directories(private_dir);
    // 0700 differs from the 0755 that the data folder gets when the app makes it, so a mode
    // applied through the link would be noticed at the end of the test.
    fs::permissions(private_dir, fs::perms::owner_all);
    fs::remove_all(in_root(kSolvane));
    fs::create_symlink(private_dir, in_root(kSolvane));
    // Refused, not written through the link: the helper would never read
    // it there, so success would be a lie.
    const std::string linked = in_root(kSolvane).string() + " is a link, not a folder";
    EXPECT_EQ(run("update_wake_schedule", {{"nextWake", "x"}}).value, json("Cannot create directory: " + linked));
    EXPECT_EQ(run("schedule_wake", {{"hour", 7}, {"minute", 0}}).value, json("Write error: " + linked));
    EXPECT_TRUE(fs::is_empty(private_dir));
    EXPECT_EQ(mode_of(private_dir), 0700u);
}

TEST_F(ScheduleTest, FoldersOfAnotherAccountAreNotWrittenInto) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another account";
    struct Case {
        const char* what;
        const char* folder;
    };
    // Hands over one level at a time: first the data folder, then only the schedules folder inside
    // a data folder that is still ours. The answer must name the level that is wrong.
    for (const Case& c : {Case{"data folder", kSolvane}, Case{"schedules folder", "/Users/Shared/Solvane/schedules"}}) {
        SCOPED_TRACE(c.what);
        // Starts again from folders owned by the test's account, so the second case does not
        // inherit the changed owner of the first.
        fs::remove_all(in_root(kSolvane));
        fs::create_directories(in_root(kSolvane) / "schedules");
        ASSERT_EQ(::chown(in_root(c.folder).c_str(), 65534, 65534), 0);
        const std::string answer = run("update_wake_schedule", {{"nextWake", "x"}}).value;
        EXPECT_EQ(answer, "Cannot create directory: " + in_root(c.folder).string() +
                              " belongs to another account (user id 65534)");
        EXPECT_FALSE(fs::exists(schedule_file()));
    }
}

// In the legacy folder the existing modes are kept: 0640 on the file and 0700 on the folder,
// neither of them what a freshly made current layout has. The next test shows the opposite rule
// for the account's own file.
TEST_F(ScheduleTest, ScheduleWakeKeepsTheModeOfTheFileItReplaces) {
    install_legacy();
    fs::create_directories(in_root(kRingvale));
    write_file(in_root(kRingvale) / "schedule.json", "{}");
    fs::permissions(in_root(kRingvale) / "schedule.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::permissions(in_root(kRingvale), fs::perms::owner_all);
    EXPECT_TRUE(run("schedule_wake", {{"hour", 7}, {"minute", 0}}).ok);
    EXPECT_EQ(mode_of(in_root(kRingvale) / "schedule.json"), 0640u);
    EXPECT_EQ(mode_of(in_root(kRingvale)), 0700u);
}

TEST_F(ScheduleTest, TheAccountsOwnScheduleIsPrivateWhateverStoodThere) {
    // One mode with setuid, setgid and every permission bit, one merely readable and writable by
    // everyone; both must end as 0600.
    for (mode_t planted : {06777u, 0666u}) {
        SCOPED_TRACE(planted);
        fs::create_directories(schedule_file().parent_path());
        write_file(schedule_file(), "{}");
        // Set with chmod because the mode of a newly written file is cut by the umask.
        ASSERT_EQ(::chmod(schedule_file().c_str(), planted), 0);
        EXPECT_TRUE(run("update_wake_schedule", {{"nextWake", "x"}}).ok);
        EXPECT_EQ(mode_of(schedule_file()), 0600u);
        // The first command has already brought the file to 0600, so the loose mode is set again
        // to give schedule_wake something to correct.
        ASSERT_EQ(::chmod(schedule_file().c_str(), planted), 0);
        EXPECT_TRUE(run("schedule_wake", {{"hour", 7}, {"minute", 0}}).ok);
        EXPECT_EQ(mode_of(schedule_file()), 0600u);
    }
}

TEST_F(ScheduleTest, ScheduleWakePlansTheNextLocalOccurrence) {
    ScopedTz tz(kBerlin);
    struct Case {
        const char* what;
        std::chrono::system_clock::time_point now;
        int hour, minute;
        const char* next_wake;
        int offset_hours;  // of the zone at that instant: 1 in winter, 2 in summer
    };
    // The times are UTC and the expected texts local. In the first case 05:29:59 UTC is 07:29:59
    // in summer time, one second short of 07:30, so today still counts. On 29 March 02:30 does not
    // exist and becomes 03:30. On 25 October 02:30 comes twice, at 00:30 and 01:30 UTC; at 00:45
    // UTC the first has passed, so the second is planned, with offset 1.
    const Case cases[] = {
        {"one second before: today", utc(2026, 6, 10, 5, 29, 59), 7, 30, "2026-06-10T07:30:00", 2},
        {"a millisecond before: today", utc(2026, 6, 10, 5, 29, 59, 999), 7, 30, "2026-06-10T07:30:00", 2},
        {"exactly then: tomorrow", utc(2026, 6, 10, 5, 30, 0), 7, 30, "2026-06-11T07:30:00", 2},
        {"just after: tomorrow", utc(2026, 6, 10, 5, 30, 0, 1), 7, 30, "2026-06-11T07:30:00", 2},
        {"year end", utc(2026, 12, 31, 22, 59, 30), 23, 59, "2027-01-01T23:59:00", 1},
        {"midnight", utc(2026, 2, 28, 12, 0, 0), 0, 0, "2026-03-01T00:00:00", 1},
        {"day of spring forward, after the change", utc(2026, 3, 29, 6, 0, 0), 7, 30, "2026-03-30T07:30:00", 2},
        {"day of spring forward, before the change", utc(2026, 3, 28, 23, 0, 0), 7, 30, "2026-03-29T07:30:00", 2},
        {"skipped time moves on by the gap", utc(2026, 3, 29, 0, 0, 0), 2, 30, "2026-03-29T03:30:00", 2},
        {"skipped time tomorrow", utc(2026, 3, 28, 2, 0, 0), 2, 30, "2026-03-29T03:30:00", 2},
        {"repeated time, before both", utc(2026, 10, 24, 23, 0, 0), 2, 30, "2026-10-25T02:30:00", 2},
        {"repeated time, between the two", utc(2026, 10, 25, 0, 45, 0), 2, 30, "2026-10-25T02:30:00", 1},
        {"repeated time, after both", utc(2026, 10, 25, 1, 45, 0), 2, 30, "2026-10-26T02:30:00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        now = c.now;
        auto result = run("schedule_wake", {{"hour", c.hour}, {"minute", c.minute}});
        EXPECT_EQ(result.value, json(std::string("Aufwachen geplant für ") + c.next_wake));
        char alarm_time[8];
        std::snprintf(alarm_time, sizeof alarm_time, "%02d:%02d", c.hour, c.minute);
        // The instant: the local text less the zone's offset then.
        int y, mo, d, h, mi;
        ASSERT_EQ(std::sscanf(c.next_wake, "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi), 5);
        // For the skipped time, 03:30 less 2 hours is 01:30 UTC; for the second 02:30 in October,
        // less 1 hour, it is 01:30 UTC too. The offset comes from the table because the local text
        // alone cannot tell the two October instants apart.
        const std::time_t instant = utc_seconds(y, mo, d, h, mi) - c.offset_hours * 3600;
        // alarmTime keeps the time asked for even when nextWake moves: for the skipped hour the
        // file says 02:30 beside a wake at 03:30.
        EXPECT_EQ(schedule(), std::string("{\n  \"nextWake\": \"") + c.next_wake +
                                  "\",\n  \"enabled\": true,\n  \"alarmTime\": \"" + alarm_time +
                                  "\",\n  \"label\": null,\n  \"nextWakeEpoch\": " + std::to_string(instant) + "\n}");
    }
}

TEST_F(ScheduleTest, ScheduleWakeRefusesWhatIsNoTimeOfDay) {
    // 24 and 60 are the first values past the valid ranges, each paired with a valid partner so
    // that both checks are exercised separately.
    for (auto [hour, minute] : {std::pair{24, 0}, std::pair{7, 60}, std::pair{255, 255}}) {
        auto result = run("schedule_wake", {{"hour", hour}, {"minute", minute}});
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.value.get<std::string>().starts_with("Invalid time: ")) << result.value;
    }
    // The refusal comes before anything is written: not even the data folder has been made.
    EXPECT_FALSE(fs::exists(in_root(kSolvane)));
}

}  // namespace
}  // namespace solvane::testing
