// install_wake_helper and uninstall_wake_helper through osascript.
#include "command_fixture.hpp"
#include "host/commands/helper_install.hpp"

#ifndef SOLVANE_STAND_INS_DIR
#error "SOLVANE_STAND_INS_DIR must name linux/stand-ins"
#endif
#ifndef SOLVANE_HELPERS_SOURCE_DIR
#error "SOLVANE_HELPERS_SOURCE_DIR must name helpers/"
#endif

namespace solvane::testing {
namespace {

using nlohmann::json;

// Both commands look for their script before they call osascript, so the fixture plants harmless
// ones that simply succeed. A test then decides the outcome through the fake osascript alone,
// whose recorded arguments show what would have been run.
class InstallTest : public CommandTest {
protected:
    InstallTest() {
        write_script(resources / "helpers" / "install.sh", "exit 0");
        write_script(resources / "helpers" / "uninstall.sh", "exit 0");
    }
    // A fake osascript: records its arguments, prints, and exits as told.
    void osascript_does(const std::string& bash) { write_recording_tool(fakes, "osascript", recorded, bash); }
};

// Paths pass through two languages, so they are quoted twice. The shell level wraps a word in
// single quotes and turns an inner quote into '\'' (close, escaped quote, reopen). The AppleScript
// level then puts a backslash before each double quote and backslash, so that its string literal
// ends where it should.
TEST_F(InstallTest, StatementQuotesBothLevels) {
    EXPECT_EQ(commands::shell_word("/a b/it's"), "'/a b/it'\\''s'");
    EXPECT_EQ(commands::admin_statement("bash '/x \"y\" \\z'"),
              "do shell script \"bash '/x \\\"y\\\" \\\\z'\" with administrator privileges");
}

// Runs both commands against the same fake in each case, because they share the rules for success,
// cancel and failure and differ in their wording.
TEST_F(InstallTest, AnswersFollowOsascriptsOutcome) {
    struct Case {
        const char* what;
        std::string fake;
        bool ok;
        const char* install;
        const char* uninstall;
    };
    // Only the install answer appends standard output on success; the uninstall answer drops it,
    // and "noise" on standard error shows in neither. A cancel is known by -128 in the error text,
    // with or without the words around it. Other failures quote standard error and not standard
    // output, so "out" is missing. An invalid byte becomes U+FFFD (ef bf bd), and a killed tool
    // that wrote nothing leaves the prefix bare.
    const Case cases[] = {
        {"success", "printf 'Installed.\\n'; echo noise >&2; exit 0", true,
         "Wake Helper erfolgreich installiert.\nInstalled.\n", "Wake Helper erfolgreich deinstalliert."},
        {"success, no output", "exit 0", true, "Wake Helper erfolgreich installiert.\n",
         "Wake Helper erfolgreich deinstalliert."},
        {"cancel", "echo '0:1: execution error: User canceled. (-128)' >&2; exit 1", false,
         "Installation vom Benutzer abgebrochen.", "Deinstallation vom Benutzer abgebrochen."},
        {"cancel by number only", "echo 'error -128' >&2; exit 1", false, "Installation vom Benutzer abgebrochen.",
         "Deinstallation vom Benutzer abgebrochen."},
        {"failure", "echo out; printf 'it broke\\n' >&2; exit 1", false, "Installation fehlgeschlagen: it broke\n",
         "Deinstallation fehlgeschlagen: it broke\n"},
        {"failure with bad bytes", "printf 'bad \\xff\\n' >&2; exit 2", false,
         "Installation fehlgeschlagen: bad \xef\xbf\xbd\n", "Deinstallation fehlgeschlagen: bad \xef\xbf\xbd\n"},
        {"killed", "kill -9 $$", false, "Installation fehlgeschlagen: ", "Deinstallation fehlgeschlagen: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        osascript_does(c.fake);
        auto install = run("install_wake_helper");
        EXPECT_EQ(install.ok, c.ok);
        EXPECT_EQ(install.value, json(c.install));
        auto uninstall = run("uninstall_wake_helper");
        EXPECT_EQ(uninstall.ok, c.ok);
        EXPECT_EQ(uninstall.value, json(c.uninstall));
    }
}

// Compares the whole statement. Install hands its script the helpers folder as an argument, while
// uninstall passes the script path alone.
TEST_F(InstallTest, OsascriptGetsTheStatementForTheScripts) {
    osascript_does("exit 0");
    EXPECT_TRUE(run("install_wake_helper").ok);
    auto calls = records(recorded, "osascript");
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    const std::string helpers = (resources / "helpers").string();
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-e", "do shell script \"bash '" + helpers + "/install.sh' '" +
                                                            helpers + "'\" with administrator privileges"}))
        << calls[0][1];
    // Clears the install call, so the single record found afterwards must be the uninstall.
    fs::remove_all(recorded);
    fs::create_directories(recorded);
    EXPECT_TRUE(run("uninstall_wake_helper").ok);
    calls = records(recorded, "osascript");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][1], "do shell script \"bash '" + helpers + "/uninstall.sh'\" with administrator privileges");
}

// Failures found before the start must be answered without asking for administrator rights. The
// fake osascript would succeed if it were reached, and the last check shows that it was not.
TEST_F(InstallTest, FailuresBeforeOsascriptRuns) {
    osascript_does("exit 0");
    fs::remove(resources / "helpers" / "install.sh");
    fs::remove(resources / "helpers" / "uninstall.sh");
    EXPECT_EQ(run("install_wake_helper").value,
              json("Install script not found at: " + (resources / "helpers/install.sh").string()));
    EXPECT_EQ(run("uninstall_wake_helper").value,
              json("Uninstall script not found at: " + (resources / "helpers/uninstall.sh").string()));

    // Now the folder itself is unknown. This error must carry the resolver's own text and not a
    // script path.
    ctx.resource_dir = []() -> std::expected<fs::path, std::string> { return std::unexpected("no executable"); };
    EXPECT_EQ(run("install_wake_helper").value, json("Resource dir error: no executable"));
    EXPECT_EQ(run("uninstall_wake_helper").value, json("Resource dir error: no executable"));
    EXPECT_TRUE(records(recorded, "osascript").empty());
}

// The scripts exist but no osascript does, so the failure comes from starting the program and
// carries the system's text for a missing file.
TEST_F(InstallTest, MissingOsascriptCannotRun) {
    ctx.child_env["PATH"] = fakes.string();
    EXPECT_EQ(run("install_wake_helper").value, json("Failed to run installer: No such file or directory"));
    EXPECT_EQ(run("uninstall_wake_helper").value, json("Failed to run uninstaller: No such file or directory"));
}

// The real stand-in and bash, with a resource folder whose name holds
// spaces, both kinds of quote and backslashes: the scripts get the paths
// unchanged.
class StandInInstallTest : public InstallTest {
protected:
    StandInInstallTest() {
        resources = tmp / "My \"Apps\"/it's a \\back\\slash $HOME `x`";
        fs::create_directories(resources / "helpers");
        ctx.child_env["PATH"] = std::string(SOLVANE_STAND_INS_DIR) + ":" + fakes.string() + ":/usr/bin:/bin";
    }
};

// Checks by effect what the quoting test checks as text: the path goes through osascript's
// statement and a shell, and the script reports what arrived.
TEST_F(StandInInstallTest, ScriptsReceiveThePathsUnchanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "the stand-in would ask pkexec for a password";
    const auto args = tmp / "args";
    // Writes $0 and each argument on a line of its own. The redirection covers only printf, so
    // "done" still reaches standard output and turns up in the install answer.
    const std::string record = "printf '%s\\n' \"$0\" \"$@\" > '" + args.string() + "'; echo done";
    write_script(resources / "helpers" / "install.sh", record);
    write_script(resources / "helpers" / "uninstall.sh", record);

    auto install = run("install_wake_helper");
    EXPECT_EQ(install.value, json("Wake Helper erfolgreich installiert.\ndone\n"));
    const std::string helpers = (resources / "helpers").string();
    EXPECT_EQ(read_file(args), helpers + "/install.sh\n" + helpers + "\n");

    EXPECT_EQ(run("uninstall_wake_helper").value, json("Wake Helper erfolgreich deinstalliert."));
    // The file was truncated by the second script, so it holds only the uninstall's single line:
    // no folder argument follows the script path.
    EXPECT_EQ(read_file(args), helpers + "/uninstall.sh\n");
}

// Takes the scripts in helpers/ through a full install and removal, then asks the status command
// what it sees in between and afterwards.
TEST_F(StandInInstallTest, ShippedScriptsInstallAndRemoveTheHelper) {
    if (::geteuid() != 0) GTEST_SKIP() << "the stand-in would ask pkexec for a password";
    for (const char* file : {"common.sh", "data_folder.sh", "install.sh", "uninstall.sh",
                             "app.solvane.wakehelper.plist", "app.solvane.wakehelper.service"})
        fs::copy_file(fs::path(SOLVANE_HELPERS_SOURCE_DIR) / file, resources / "helpers" / file,
                      fs::copy_options::overwrite_existing);
    write_file(resources / "helpers" / "SolvaneWakeHelper", "#!/bin/sh\n");
    // The fakes precede /usr/bin on the children's PATH, so the scripts' service calls are
    // recorded and do not touch the machine's own services.
    write_recording_tool(fakes, "systemctl", recorded);
    // Reaches the scripts through the environment and makes them install below the test's root,
    // where the in_root checks look.
    ctx.child_env["SOLVANE_INSTALL_ROOT"] = ctx.root.string();

    auto install = run("install_wake_helper");
    EXPECT_TRUE(install.ok) << install.value;
    EXPECT_EQ(run("is_wake_helper_installed").value, json(true));
    EXPECT_TRUE(fs::exists(in_root("/etc/systemd/system/app.solvane.wakehelper.service")));
    // Root's and closed to others; each account writes only in schedules/.
    EXPECT_EQ(fs::status(in_root("/Users/Shared/Solvane")).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    auto calls = records(recorded, "systemctl");
    // Searches for the restart among all recorded calls, so other systemctl calls before or after
    // it do not matter.
    EXPECT_NE(std::ranges::find(calls, std::vector<std::string>{"restart", "app.solvane.wakehelper.service"}),
              calls.end());

    auto uninstall = run("uninstall_wake_helper");
    EXPECT_TRUE(uninstall.ok) << uninstall.value;
    EXPECT_EQ(run("is_wake_helper_installed").value, json(false));
    EXPECT_FALSE(fs::exists(in_root("/usr/local/bin/SolvaneWakeHelper")));
    EXPECT_FALSE(fs::exists(in_root("/etc/systemd/system/app.solvane.wakehelper.service")));
}

}  // namespace
}  // namespace solvane::testing
