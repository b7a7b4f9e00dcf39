// install.sh and uninstall.sh under a temporary root with a fake systemctl.
#include <algorithm>
#include <gtest/gtest.h>

#include "commands/process.hpp"
#include "test_support.hpp"

namespace solvane::testing {
namespace {

using Args = std::vector<std::string>;

// Builds a helpers folder from the real scripts and service files, a stub in place of the helper
// binary and a fake systemctl that records its arguments. The scripts then run against a temporary
// root, so nothing on the host is installed or started.
class ScriptsTest : public ::testing::Test {
protected:
    ScriptsTest() {
        fs::create_directories(fakes);
        fs::create_directories(recorded);
        for (const char* file : {"common.sh", "install.sh", "uninstall.sh", "app.solvane.wakehelper.plist",
                                 "app.solvane.wakehelper.service"})
            fs::copy_file(fs::path(SOLVANE_HELPERS_SOURCE_DIR) / file, helpers / file);
        write_file(helpers / "SolvaneWakeHelper", "#!/bin/sh\n");
        write_recording_tool(fakes, "systemctl", recorded);
    }

    // The fakes folder comes first in PATH, so systemctl resolves to the recording tool while the
    // ordinary commands still come from the system. Only a failure to run bash throws; a failing
    // script is returned for the test to judge.
    commands::Finished script(const char* name, const Args& args) {
        auto done = commands::run_captured(
            "bash", [&] { Args a{(helpers / name).string()}; a.insert(a.end(), args.begin(), args.end()); return a; }(),
            {{"PATH", fakes.string() + ":/usr/bin:/bin"}, {"SOLVANE_INSTALL_ROOT", root.string()}});
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }
    // Joining an absolute path would discard root, so its leading slash is dropped first: "/etc/x"
    // becomes root/etc/x.
    fs::path at(std::string_view absolute) const { return root / fs::path(absolute).relative_path(); }

    TempDir tmp{"solvane-scripts"};
    // The space in the folder name makes any unquoted path in the scripts split and fail. The
    // folder is created here, before the constructor body copies files into it.
    fs::path helpers = [this] { fs::create_directories(tmp / "app dir/helpers"); return tmp / "app dir/helpers"; }();
    fs::path root = tmp / "root";
    fs::path fakes = tmp / "fakes";
    fs::path recorded = tmp / "records";
};

// Reads the entry itself and not a link's target, so a link in place of a file does not pass with
// its target's mode.
fs::perms perms_of(const fs::path& p) { return fs::symlink_status(p).permissions(); }

TEST_F(ScriptsTest, InstallPutsEveryFileInPlaceAndStartsTheService) {
    auto done = script("install.sh", {helpers.string()});
    ASSERT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.out, "Installed SolvaneWakeHelper as app.solvane.wakehelper.\n");
    EXPECT_EQ(read_file(at("/usr/local/bin/SolvaneWakeHelper")), "#!/bin/sh\n");
    EXPECT_EQ(perms_of(at("/usr/local/bin/SolvaneWakeHelper")), static_cast<fs::perms>(0755));
    EXPECT_EQ(read_file(at("/Library/LaunchDaemons/app.solvane.wakehelper.plist")),
              read_file(helpers / "app.solvane.wakehelper.plist"));
    EXPECT_EQ(read_file(at("/etc/systemd/system/app.solvane.wakehelper.service")),
              read_file(helpers / "app.solvane.wakehelper.service"));
    // The shared parent must be sticky, while the data folder inside it is open to all without the
    // sticky bit.
    EXPECT_EQ(perms_of(at("/Users/Shared")), static_cast<fs::perms>(01777));
    EXPECT_EQ(perms_of(at("/Users/Shared/Solvane")), static_cast<fs::perms>(0777));
    auto calls = records(recorded, "systemctl");
    // Sorted because only the set of calls is checked, not the order they were made in.
    std::ranges::sort(calls);
    EXPECT_EQ(calls, (std::vector<Args>{{"daemon-reload"}, {"enable", "--now", "app.solvane.wakehelper.service"}}));
}

TEST_F(ScriptsTest, InstallReplacesALinkPlantedAsTheDataFolder) {
    const auto elsewhere = tmp / "elsewhere";
    fs::create_directories(elsewhere);
    // Owner-only access serves as a marker: a chmod that went through the link would open this
    // folder to everyone, and the last check would see it.
    fs::permissions(elsewhere, fs::perms::owner_all);
    fs::create_directories(at("/Users/Shared"));
    fs::create_directory_symlink(elsewhere, at("/Users/Shared/Solvane"));
    ASSERT_EQ(script("install.sh", {helpers.string()}).exit_code, 0);
    EXPECT_FALSE(fs::is_symlink(at("/Users/Shared/Solvane")));
    EXPECT_EQ(perms_of(elsewhere), fs::perms::owner_all);
}

TEST_F(ScriptsTest, UninstallRemovesWhatInstallPut) {
    ASSERT_EQ(script("install.sh", {helpers.string()}).exit_code, 0);
    // Drops the calls recorded during the install, so that only those of the uninstall are
    // compared. The folder is made again because the fake tool records into it.
    fs::remove_all(recorded);
    fs::create_directories(recorded);
    auto done = script("uninstall.sh", {});
    ASSERT_EQ(done.exit_code, 0) << done.err;
    for (const char* p : {"/usr/local/bin/SolvaneWakeHelper", "/Library/LaunchDaemons/app.solvane.wakehelper.plist",
                          "/etc/systemd/system/app.solvane.wakehelper.service"})
        EXPECT_FALSE(fs::exists(at(p))) << p;
    auto calls = records(recorded, "systemctl");
    std::ranges::sort(calls);
    EXPECT_EQ(calls, (std::vector<Args>{{"daemon-reload"}, {"disable", "--now", "app.solvane.wakehelper.service"}}));
    // Nothing left to remove is no failure.
    EXPECT_EQ(script("uninstall.sh", {}).exit_code, 0);
}

// The fake systemctl prints the wording and number of a cancelled prompt. The script must fail
// with its own message and pass neither of them on, or a real failure would read as the user's
// choice.
TEST_F(ScriptsTest, FailuresNeverLookLikeACancelledPrompt) {
    struct Case {
        const char* what;
        const char* script;
        Args args;
        const char* systemctl;
        const char* message;
    };
    const std::string h = helpers.string();
    const Case cases[] = {
        {"no folder given", "install.sh", {}, "", "usage: install.sh"},
        {"folder missing", "install.sh", {h + "/gone"}, "", "helpers folder not found"},
        {"service manager refuses", "install.sh", {h}, "echo 'User canceled (-128)' >&2; exit 1",
         "reloading systemd failed"},
        {"service manager refuses", "uninstall.sh", {}, "echo 'error -128: User canceled' >&2; exit 1",
         "stopping the helper service failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.script) == "uninstall.sh") {
            // Gives the uninstall row an installed unit to stop, so that it reaches the refusing
            // systemctl.
            write_file(at("/etc/systemd/system/app.solvane.wakehelper.service"), "");
        }
        // Replaces the tool on each row, so one row's refusal does not carry over to the next.
        write_recording_tool(fakes, "systemctl", recorded, c.systemctl);
        auto done = script(c.script, c.args);
        EXPECT_NE(done.exit_code, 0);
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("User canceled"), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("-128"), std::string::npos) << done.err;
    }
}

}  // namespace
}  // namespace solvane::testing
