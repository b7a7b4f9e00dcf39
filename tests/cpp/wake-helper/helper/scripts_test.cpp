// install.sh and uninstall.sh under a temporary root with a fake systemctl.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "host/commands/context.hpp"
#include "host/commands/helper_status.hpp"
#include "script_fixture.hpp"

namespace solvane::testing {
namespace {

fs::perms perms_of(const fs::path& p) { return fs::symlink_status(p).permissions(); }

const char* const kInstalledFiles[] = {"/usr/local/bin/SolvaneWakeHelper",
                                       "/Library/LaunchDaemons/app.solvane.wakehelper.plist",
                                       "/etc/systemd/system/app.solvane.wakehelper.service"};
const Args kReload{"daemon-reload"};
const Args kEnable{"enable", "app.solvane.wakehelper.service"};
const Args kRestart{"restart", "app.solvane.wakehelper.service"};
const Args kDisable{"disable", "--now", "app.solvane.wakehelper.service"};

// Every file name in a folder, with what the scripts leave behind on the way
// (.new / .previous copies, set-aside folders) included.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::ranges::sort(names);
    return names;
}

class InstallTest : public ScriptsTest {
protected:
    std::vector<Args> calls() {
        auto found = records(recorded, "systemctl");
        std::ranges::sort(found);
        return found;
    }
    void forget_calls() {
        fs::remove_all(recorded);
        fs::create_directories(recorded);
    }
    // What the app's panel shows: the host's own presence test on this root.
    bool app_sees_helper() {
        commands::Context ctx;
        ctx.root = root;
        return commands::is_wake_helper_installed(ctx);
    }
};

TEST_F(InstallTest, InstallPutsEveryFileInPlaceAndStartsTheService) {
    auto done = install();
    ASSERT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.out, "Installed SolvaneWakeHelper as app.solvane.wakehelper.\n");
    EXPECT_EQ(read_file(at("/usr/local/bin/SolvaneWakeHelper")), "#!/bin/sh\n");
    EXPECT_EQ(perms_of(at("/usr/local/bin/SolvaneWakeHelper")), static_cast<fs::perms>(0755));
    EXPECT_EQ(read_file(at("/Library/LaunchDaemons/app.solvane.wakehelper.plist")),
              read_file(helpers / "app.solvane.wakehelper.plist"));
    EXPECT_EQ(read_file(at("/etc/systemd/system/app.solvane.wakehelper.service")),
              read_file(helpers / "app.solvane.wakehelper.service"));
    EXPECT_EQ(perms_of(at("/Users/Shared")), static_cast<fs::perms>(01777));
    EXPECT_TRUE(is_root_data_folder(data));
    EXPECT_EQ(calls(), (std::vector<Args>{kReload, kEnable, kRestart}));
    // No working copies left beside the installed files or the data folder.
    EXPECT_EQ(names_in(at("/usr/local/bin")), std::vector<std::string>{"SolvaneWakeHelper"});
    EXPECT_EQ(names_in(at("/Users/Shared")), std::vector<std::string>{"Solvane"});
    EXPECT_TRUE(app_sees_helper());
}

TEST_F(InstallTest, ReinstallReplacesTheFilesAndRestartsTheRunningDaemon) {
    ASSERT_EQ(install().exit_code, 0);
    const auto own = data / "schedules" / (std::to_string(::getuid()) + ".json");
    write_file(own, "{\"enabled\": false}");
    write_file(helpers / "SolvaneWakeHelper", "#!/bin/sh\n# newer\n");
    forget_calls();
    auto done = install();
    ASSERT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.out, "Installed SolvaneWakeHelper as app.solvane.wakehelper.\n");
    EXPECT_EQ(read_file(at("/usr/local/bin/SolvaneWakeHelper")), "#!/bin/sh\n# newer\n");
    EXPECT_EQ(read_file(own), "{\"enabled\": false}");
    // `restart`, unlike `enable --now`, also replaces a daemon that is running.
    EXPECT_EQ(calls(), (std::vector<Args>{kReload, kEnable, kRestart}));
    EXPECT_EQ(names_in(at("/usr/local/bin")), std::vector<std::string>{"SolvaneWakeHelper"});
}

// The service manager failing at each of its steps: nothing stays installed,
// and the app does not show the helper as present.
TEST_F(InstallTest, AFailedInstallLeavesNothingInstalled) {
    struct Case {
        const char* fails;  // the systemctl verb that fails
        const char* message;
        std::vector<Args> calls;
    };
    const Case cases[] = {
        {"daemon-reload", "reloading systemd failed: System has not been booted with systemd", {kReload}},
        {"enable", "enabling the helper service failed", {kReload, kReload, kDisable, kEnable}},
        {"restart", "starting the helper service failed", {kReload, kReload, kDisable, kEnable, kRestart}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fails);
        fs::remove_all(root);
        forget_calls();
        systemctl(std::string("[ \"$1\" != ") + c.fails +
                  " ] || { echo 'System has not been booted with systemd as init system (PID 1).' >&2; exit 1; }");
        auto done = install();
        EXPECT_NE(done.exit_code, 0);
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        EXPECT_NE(done.err.find("the installation was undone"), std::string::npos) << done.err;
        for (const char* p : kInstalledFiles) EXPECT_FALSE(fs::exists(at(p))) << p;
        // The folders it made for them go too; the data folder, shared with the app, stays.
        for (const char* p : {"/usr", "/Library", "/etc"}) EXPECT_FALSE(fs::exists(at(p))) << p;
        EXPECT_TRUE(is_root_data_folder(data));
        EXPECT_FALSE(app_sees_helper());
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(InstallTest, AFailedReinstallPutsTheEarlierVersionBack) {
    ASSERT_EQ(install().exit_code, 0);
    const std::string earlier_unit = read_file(at("/etc/systemd/system/app.solvane.wakehelper.service"));
    write_file(helpers / "SolvaneWakeHelper", "#!/bin/sh\n# newer\n");
    write_file(helpers / "app.solvane.wakehelper.service", "[Service]\nExecStart=/bin/false\n");
    forget_calls();
    systemctl("[ \"$1\" != restart ] || [ -e \"$0.restarted\" ] || { touch \"$0.restarted\"; exit 1; }");
    auto done = install();
    EXPECT_NE(done.exit_code, 0);
    EXPECT_NE(done.err.find("the installation was undone"), std::string::npos) << done.err;
    EXPECT_EQ(read_file(at("/usr/local/bin/SolvaneWakeHelper")), "#!/bin/sh\n");
    EXPECT_EQ(read_file(at("/etc/systemd/system/app.solvane.wakehelper.service")), earlier_unit);
    EXPECT_TRUE(app_sees_helper());
    // The earlier daemon, stopped by the failed restart, is started again.
    EXPECT_EQ(calls(), (std::vector<Args>{kReload, kReload, kEnable, kRestart, kRestart}));
    std::vector<std::string> expected{"SolvaneWakeHelper"};
    EXPECT_EQ(names_in(at("/usr/local/bin")), expected);
}

TEST_F(InstallTest, UninstallRemovesWhatInstallPut) {
    ASSERT_EQ(install().exit_code, 0);
    forget_calls();
    auto done = script("uninstall.sh", {});
    ASSERT_EQ(done.exit_code, 0) << done.err;
    for (const char* p : kInstalledFiles) EXPECT_FALSE(fs::exists(at(p))) << p;
    // The job description's folders, made for it, go with it; the data folder stays.
    EXPECT_FALSE(fs::exists(at("/Library")));
    EXPECT_TRUE(is_root_data_folder(data));
    EXPECT_EQ(calls(), (std::vector<Args>{kReload, kDisable}));
    EXPECT_FALSE(app_sees_helper());
    // Nothing left to remove is no failure.
    EXPECT_EQ(script("uninstall.sh", {}).exit_code, 0);
    // Another job beside it keeps the folders.
    ASSERT_EQ(install().exit_code, 0);
    write_file(at("/Library/LaunchDaemons/another.plist"), "<plist/>");
    ASSERT_EQ(script("uninstall.sh", {}).exit_code, 0);
    EXPECT_EQ(names_in(at("/Library/LaunchDaemons")), std::vector<std::string>{"another.plist"});
}

// With no service manager nothing of ours can be running: removing the files
// is the whole job. One that refuses to stop the job is reported, but the
// files still go, so the app can always remove the helper.
TEST_F(InstallTest, UninstallRemovesTheFilesWhateverTheServiceManagerSays) {
    struct Case {
        const char* what;
        const char* systemctl;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"absent", "[ \"$1\" != is-system-running ] || echo offline; exit 1", 0, ""},
        {"refusing", "[ \"$1\" != is-system-running ] || echo running; [ \"$1\" != disable ] || exit 1", 1,
         "stopping the helper service failed"},
        {"refusing everything", "echo 'Access denied' >&2; exit 1", 1, "Access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        systemctl("");
        ASSERT_EQ(install().exit_code, 0);
        systemctl(c.systemctl);
        auto done = script("uninstall.sh", {});
        EXPECT_EQ(done.exit_code, c.exit_code) << done.err;
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        if (c.exit_code != 0) {
            EXPECT_NE(done.err.find("the helper's files were removed"), std::string::npos) << done.err;
        }
        for (const char* p : kInstalledFiles) EXPECT_FALSE(fs::exists(at(p))) << p;
        EXPECT_FALSE(app_sees_helper());
    }
}

TEST_F(InstallTest, FailuresNeverLookLikeACancelledPrompt) {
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
        {"service manager refuses",
         "install.sh",
         {h},
         "echo 'User canceled (-128)' >&2; exit 1",
         "reloading systemd failed"},
        {"service manager refuses",
         "uninstall.sh",
         {},
         "echo 'error -128: User canceled' >&2; exit 1",
         "stopping the helper service failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.script) == "uninstall.sh") {
            write_file(at("/etc/systemd/system/app.solvane.wakehelper.service"), "");
        }
        systemctl(c.systemctl);
        auto done = script(c.script, c.args);
        EXPECT_NE(done.exit_code, 0);
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("User canceled"), std::string::npos) << done.err;
        EXPECT_EQ(done.err.find("-128"), std::string::npos) << done.err;
    }
}

// Run from the package's folder the scripts are started as root through the
// package's own prompt: that folder, everything in it and the folders above
// it, and the folder install.sh installs from, must be root's alone. From a
// build folder the files are the developer's, as before.
TEST_F(InstallTest, InstalledScriptsRefuseHelperFilesThatAreNotRootsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files and give them away";
    const fs::path installed = at("/usr/libexec/solvane/helpers");
    const uid_t nobody = 65534;
    const auto give_away = [&](const fs::path& p) { ASSERT_EQ(::lchown(p.c_str(), nobody, nobody), 0) << p; };
    const auto mode = [](const fs::path& p, unsigned bits) { fs::permissions(p, static_cast<fs::perms>(bits)); };
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string source = "";  // install.sh's folder, when not its own (uninstall.sh then runs)
    };
    const Case cases[] = {
        {"nothing wrong", [] {}},
        {"the program is another account's", [&] { give_away(installed / "SolvaneWakeHelper"); }},
        {"the unit is writable by its group", [&] { mode(installed / "app.solvane.wakehelper.service", 0664); }},
        {"a script it reads is a link",
         [&] {
             fs::copy_file(installed / "data_folder.sh", root / "data_folder.sh");
             fs::remove(installed / "data_folder.sh");
             fs::create_symlink(root / "data_folder.sh", installed / "data_folder.sh");
         }},
        {"the job description has a second name",
         [&] { fs::create_hard_link(installed / "app.solvane.wakehelper.plist", root / "plist"); }},
        {"common.sh is another account's", [&] { give_away(installed / "common.sh"); }},
        {"common.sh is writable by everyone", [&] { mode(installed / "common.sh", 0646); }},
        {"the folder is writable by everyone", [&] { mode(installed, 0777); }},
        {"a folder above is another account's", [&] { give_away(installed.parent_path()); }},
        {"the files to install are another account's", [&] { give_away(helpers / "SolvaneWakeHelper"); },
         helpers.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        for (fs::path dir = installed; dir != root.parent_path(); dir = dir.parent_path()) {
            fs::create_directories(dir);
            mode(dir, 0755);
        }
        for (const auto& e : fs::directory_iterator(helpers)) {
            fs::copy_file(e.path(), installed / e.path().filename());
            const bool program = e.path().filename() == "SolvaneWakeHelper" || e.path().extension() == ".sh";
            mode(installed / e.path().filename(), program ? 0755 : 0644);
        }
        c.spoil();
        forget_calls();
        const bool refused = std::string(c.what) != "nothing wrong";
        const std::string source = c.source.empty() ? installed.string() : c.source;
        const commands::Environment env{{"PATH", fakes.string() + ":/usr/bin:/bin"},
                                        {"SOLVANE_INSTALL_ROOT", root.string()}};
        auto done = commands::run_captured((installed / "install.sh").string(), {source}, env);
        ASSERT_TRUE(done) << done.error();
        if (!refused) {
            EXPECT_EQ(done->exit_code, 0) << done->err;
            EXPECT_TRUE(app_sees_helper());
            continue;
        }
        EXPECT_NE(done->exit_code, 0);
        EXPECT_NE(done->err.find("refusing to run as root"), std::string::npos) << done->err;
        EXPECT_EQ(done->err.find("User canceled"), std::string::npos) << done->err;
        for (const char* p : kInstalledFiles) EXPECT_FALSE(fs::exists(at(p))) << p;
        EXPECT_FALSE(fs::exists(data)) << "the data folder was touched";
        EXPECT_EQ(calls(), std::vector<Args>{});

        // An installed helper stays while the files that would remove it are spoilt.
        write_file(at("/usr/local/bin/SolvaneWakeHelper"), "#!/bin/sh\n");
        auto removed = commands::run_captured((installed / "uninstall.sh").string(), {}, env);
        ASSERT_TRUE(removed) << removed.error();
        const bool spoilt_package = c.source.empty();
        EXPECT_EQ(removed->exit_code != 0, spoilt_package) << removed->err;
        EXPECT_EQ(fs::exists(at("/usr/local/bin/SolvaneWakeHelper")), spoilt_package);
    }
    // The same spoilt files from a build folder: the developer's, so used.
    fs::remove_all(root);
    give_away(helpers / "common.sh");
    mode(helpers / "app.solvane.wakehelper.service", 0666);
    auto done = install();
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_TRUE(app_sees_helper());
}

// systemd's own check of the unit, offline: the program it starts must exist,
// so a stand-in is put at its path in a private mount namespace.
TEST(ServiceUnit, PassesSystemdsCheckAndIsSandboxed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    const std::string unit = std::string(SOLVANE_HELPERS_SOURCE_DIR) + "/app.solvane.wakehelper.service";
    auto done = commands::run_captured(
        "unshare",
        {"--mount", "--propagation", "private", "bash", "-c",
         "mount -t tmpfs solvane-test /usr/local/bin && printf '#!/bin/sh\\n' >/usr/local/bin/SolvaneWakeHelper"
         " && chmod 755 /usr/local/bin/SolvaneWakeHelper && systemd-analyze verify \"$0\"",
         unit},
        {});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->exit_code, 0) << done->err;
    // Unknown or misspelt keys are only warned about.
    EXPECT_EQ(done->out + done->err, "");

    const std::string text = read_file(unit);
    for (const char* line :
         {"ExecStart=/usr/local/bin/SolvaneWakeHelper\n", "MemoryMax=", "ProtectSystem=strict\n", "ProtectHome=yes\n",
          "PrivateTmp=yes\n", "NoNewPrivileges=yes\n", "ReadWritePaths=-/Users/Shared "})
        EXPECT_NE(text.find(std::string("\n") + line), std::string::npos) << line;
}

}  // namespace
}  // namespace solvane::testing
