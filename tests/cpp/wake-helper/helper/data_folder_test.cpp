// The data folder as install.sh leaves it, whatever another account put at
// its path or into an earlier, world-writable data folder before, or puts
// at its path while the script runs.
#include <algorithm>
#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <spawn.h>

#include "script_fixture.hpp"

extern char** environ;

namespace solvane::testing {
namespace {

constexpr uid_t kOther = 65534;  // nobody, standing for another local account

class DataFolderTest : public ScriptsTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, as the script has";
        // Let the other account reach the shared folder, as on a real system.
        fs::permissions(tmp.path(), static_cast<fs::perms>(0755));
        fs::create_directories(at("/Users/Shared"));
        fs::permissions(at("/Users/Shared"), static_cast<fs::perms>(01777));
    }
    // A folder that must come through unchanged.
    fs::path decoy(const char* name, mode_t mode, uid_t owner) {
        const fs::path dir = tmp / "decoys" / name;
        fs::create_directories(dir);
        if (::chmod(dir.c_str(), mode) != 0 || ::chown(dir.c_str(), owner, owner) != 0)
            throw std::runtime_error("cannot set up " + dir.string());
        return dir;
    }
    std::vector<std::string> set_aside() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(at("/Users/Shared")))
            if (e.path().filename() != "Solvane") names.push_back(e.path().filename().string());
        return names;
    }
};

void give_to(const fs::path& p, uid_t owner) {
    if (::lchown(p.c_str(), owner, owner) != 0) throw std::runtime_error("cannot chown " + p.string());
}

TEST_F(DataFolderTest, WhatStoodAtThePathBecomesOrMakesWayForRootsFolder) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data, const fs::path& decoy)> plant;
        const char* out;     // printed before the success line
        bool contents_kept;  // root's schedule inside is still there
    };
    // Root's own schedule in root's schedules folder.
    const auto file_inside = [](const fs::path& d) {
        write_file(d / "schedules" / "0.json", "{\"enabled\": false}");
        fs::permissions(d / "schedules", static_cast<fs::perms>(01733));
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&) {}, "", false},
        {"root's folder, mode 755",
         [&](auto& d, auto&) {
             fs::create_directory(d);
             file_inside(d);
             fs::permissions(d, static_cast<fs::perms>(0755));
         },
         "", true},
        {"root's folder with set-id and sticky bits",
         [&](auto& d, auto&) {
             fs::create_directory(d);
             file_inside(d);
             ::chmod(d.c_str(), 07777);
         },
         "", true},
        {"another account's folder",
         [&](auto& d, auto&) {
             fs::create_directory(d);
             file_inside(d);
             give_to(d / "schedules", kOther);
             give_to(d, kOther);
         },
         "Removed the directory that stood at ", false},
        {"a link to another folder", [](auto& d, auto& decoy) { fs::create_directory_symlink(decoy, d); },
         "Removed the symbolic link", false},
        {"another account's link",
         [](auto& d, auto& decoy) {
             fs::create_directory_symlink(decoy, d);
             give_to(d, kOther);
         },
         "Removed the symbolic link", false},
        {"a dangling link", [](auto& d, auto&) { fs::create_symlink("/nonexistent/Solvane", d); },
         "Removed the symbolic link", false},
        {"a plain file",
         [](auto& d, auto&) {
             write_file(d, "mine");
             give_to(d, kOther);
         },
         "Removed the regular file", false},
        {"a FIFO", [](auto& d, auto&) { ::mkfifo(d.c_str(), 0666); }, "Removed the fifo", false},
    };
    const fs::path target = decoy("target", 0700, 0);
    const Entry target_before = entry_of(target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(at("/Users/Shared"));
        fs::create_directories(at("/Users/Shared"));
        fs::permissions(at("/Users/Shared"), static_cast<fs::perms>(01777));
        c.plant(data, target);
        auto done = install();
        ASSERT_EQ(done.exit_code, 0) << done.err;
        EXPECT_TRUE(done.out.starts_with(c.out)) << done.out;
        EXPECT_TRUE(done.out.ends_with("Installed SolvaneWakeHelper as app.solvane.wakehelper.\n")) << done.out;
        EXPECT_TRUE(is_root_data_folder(data));
        EXPECT_EQ(fs::exists(data / "schedules" / "0.json"), c.contents_kept);
        // Nothing is left beside it: what was taken away is gone.
        EXPECT_TRUE(set_aside().empty());
        EXPECT_EQ(entry_of(target), target_before);
    }
}

TEST_F(DataFolderTest, RootsEarlierSharedFolderKeepsOnlyWhatIsRoots) {
    // The earlier layout: root's folder open to all, with the one shared
    // schedule, and whatever other accounts put in it.
    fs::create_directories(data / "schedules");
    write_file(data / "schedule.json", "{\"enabled\": false}");
    write_file(data / "helper.log", "an old line\n");
    write_file(data / ".schedule.json.0123abcd", "{}");
    fs::create_directory(data / "junk");
    write_file(data / "junk" / "inside", "x");
    fs::create_symlink(tmp / "decoys", data / "link");
    give_to(data / "schedule.json", kOther);
    give_to(data / "junk", kOther);
    ::chmod(data.c_str(), 0777);
    ::chmod((data / "helper.log").c_str(), 0666);
    write_file(data / "schedules" / "0.json", "{\"enabled\": false}");
    // Another account's schedules folder would let it read and remove all.
    fs::create_directories(tmp / "decoys");
    auto done = install();
    ASSERT_EQ(done.exit_code, 0) << done.err;
    EXPECT_TRUE(is_root_data_folder(data));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data)) left.push_back(e.path().filename().string());
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{"helper.log", "schedules"}));
    EXPECT_EQ(read_file(data / "helper.log"), "an old line\n");
    EXPECT_EQ(fs::status(data / "helper.log").permissions(), static_cast<fs::perms>(0644));
    EXPECT_TRUE(fs::exists(data / "schedules" / "0.json"));
    EXPECT_TRUE(fs::exists(tmp / "decoys"));  // the link was removed, not followed

    // A schedules folder of another account's goes, with what is in it.
    give_to(data / "schedules", kOther);
    done = install();
    ASSERT_EQ(done.exit_code, 0) << done.err;
    EXPECT_TRUE(is_root_data_folder(data));
    EXPECT_FALSE(fs::exists(data / "schedules" / "0.json"));
}

TEST_F(DataFolderTest, RefusesASharedFolderOthersCanRenameItsEntriesIn) {
    struct Case {
        const char* what;
        mode_t mode;
        uid_t owner;
        const char* message;
    };
    const Case cases[] = {
        {"writable by all, not sticky", 0777, 0, "is writable by other accounts and not sticky"},
        {"another account's", 01777, kOther, "belongs to user id 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(at("/Users/Shared").c_str(), c.mode);
        give_to(at("/Users/Shared"), c.owner);
        auto done = install();
        EXPECT_NE(done.exit_code, 0);
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        EXPECT_FALSE(fs::exists(data));
        EXPECT_FALSE(fs::exists(at("/usr/local/bin/SolvaneWakeHelper")));
    }
}

// Another account swapping links and folders at the data folder's path as
// fast as it can, for as long as it is alive: by turns it keeps a link there
// all the time (replaced by rename, so the path is never free for long) and
// cycles through link, nothing, its own folder and nothing.
class Intruder {
public:
    Intruder(const fs::path& data, const std::vector<fs::path>& targets) {
        std::string program =
            "my $d = shift; my $tmp = \"$d.link\"; while (1) {"
            " for my $t (@ARGV) { for (1..50) { symlink($t, $tmp); rename($tmp, $d); } }"
            " for my $t (@ARGV) { for (1..50) { symlink($t, $d); unlink($d); mkdir($d); rmdir($d); } } }";
        std::vector<std::string> args{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "perl",
                                      "-e",      program,         data.string()};
        for (const auto& t : targets) args.push_back(t.string());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "setpriv", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Intruder() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Intruder(const Intruder&) = delete;
    Intruder& operator=(const Intruder&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// The race must be absent by the way the folder is made, not thanks to
// fs.protected_symlinks (which would stop root following the other
// account's links in a sticky folder): run it with that setting either way.
TEST_F(DataFolderTest, AnotherAccountRacingTheInstallChangesNoOtherFolder) {
    std::vector<fs::path> targets{decoy("root-private", 0700, 0), decoy("root-public", 0755, 0),
                                  decoy("other-account", 0755, kOther), at("/Users"), tmp.path()};
    std::vector<std::pair<fs::path, Entry>> watched;
    for (const auto& t : targets) watched.emplace_back(t, entry_of(t));
    watched.emplace_back(at("/Users/Shared"), entry_of(at("/Users/Shared")));

    Intruder intruder(data, targets);
    ASSERT_TRUE(intruder.started());
    // It is at work before the first round: its link shows up at the path.
    ASSERT_TRUE(eventually([&] { return fs::is_symlink(data); }));
    int installed = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        std::error_code ignored;        // the other account may be changing it right now
        fs::remove_all(data, ignored);  // a link is removed itself, never followed
        auto done = install();
        if (done.exit_code == 0) {
            ++installed;
            // Root's folder in a sticky folder: the other account cannot swap it any more.
            EXPECT_TRUE(is_root_data_folder(data));
        } else {
            EXPECT_NE(done.err.find("kept changing"), std::string::npos) << done.err;
        }
        for (const auto& [path, before] : watched) ASSERT_EQ(entry_of(path), before) << path;
    }
    RecordProperty("installed", installed);
}

}  // namespace
}  // namespace solvane::testing
