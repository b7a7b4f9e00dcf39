// caffeinate, launchctl and osascript stand-ins against fake systemd-inhibit,
// xset, systemctl and pkexec.
#include <algorithm>

#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/commands/helper_install.hpp"
#include "host/commands/process.hpp"
#include "test_support.hpp"

namespace solvane::testing {
namespace {

class StandInTest : public ::testing::Test {
protected:
    StandInTest() {
        fs::create_directories(fakes);
        fs::create_directories(recorded);
    }

    // Runs a stand-in with the fakes first on PATH (and only them when
    // `fakes_only`, so that real system tools cannot answer).
    commands::Finished stand_in(const std::string& name, const std::vector<std::string>& args,
                                commands::Environment env = {}, bool fakes_only = false) {
        // This replaces any PATH a case passes in. With the fakes first, a fake `xset` hides a
        // real one, while the two system folders still supply ordinary tools such as `sleep` and
        // `tail`.
        env["PATH"] = fakes_only ? fakes.string() : fakes.string() + ":/usr/bin:/bin";
        // A value from the case wins: `{"DISPLAY", ":7"}` is kept, and only a case that says
        // nothing about the display gets the empty one.
        if (!env.contains("DISPLAY")) env["DISPLAY"] = "";
        // The machine's own session kind stays out unless a case sets it.
        if (!env.contains("WAYLAND_DISPLAY")) env["WAYLAND_DISPLAY"] = "";
        if (!env.contains("XDG_SESSION_TYPE")) env["XDG_SESSION_TYPE"] = "";
        auto done = commands::run_captured(std::string(SOLVANE_STAND_INS_DIR) + "/" + name, args, env);
        if (!done) throw std::runtime_error(done.error());
        return *done;
    }

    // Members are initialised in the order they are declared, and the two paths below are built
    // from `tmp`, so it has to stay first.
    TempDir tmp{"solvane-standin"};
    fs::path fakes = tmp / "fakes";
    fs::path recorded = tmp / "records";
};

using Args = std::vector<std::string>;

TEST_F(StandInTest, CaffeinateHoldsTheMachineAwakeThroughAnInhibitor) {
    write_recording_tool(fakes, "systemd-inhibit", recorded);
    auto done = stand_in("caffeinate", {"-d", "-t", "43200"});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    // First a question to logind, then the inhibitor that holds.
    auto calls = records(recorded, "systemd-inhibit");
    // Sorting fixes the indexes used below whatever order the records are read in: "--list" comes
    // before "--what=idle:sleep" because 'l' is less than 'w'.
    std::ranges::sort(calls);
    // ASSERT leaves the test here on a wrong count, so that the indexing below cannot run past the
    // end.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (Args{"--list", "--no-pager"}));
    // The seconds from `-t` become the argument of `sleep`, the program run under the inhibitor.
    // The hold therefore lasts as long as that program, here 43200 s or 12 hours.
    EXPECT_EQ(calls[1], (Args{"--what=idle:sleep", "--who=Solvane", "--why=Alarm clock keeps the machine awake",
                              "--mode=block", "sleep", "43200"}));
}

TEST_F(StandInTest, CaffeinateHoldsTheXScreenSaverOffWhenLogindDoesNotAnswer) {
    // The script text given as the last argument runs after the call is recorded, so the failed
    // question still leaves a record to check at the end of the test.
    write_recording_tool(fakes, "systemd-inhibit", recorded, "echo 'Failed to connect to bus' >&2; exit 1\n");
    // An X server with a 600 s screen saver and DPMS on; the calls are recorded in order.
    write_script(fakes / "xset",
                 "echo \"$*\" >> '" + (recorded / "xset.log").string() +
                     "'\n"
                     "[ \"$1\" = q ] && printf 'Screen Saver:\\n  timeout:  600    cycle:  600\\nDPMS (Energy Star):\\n"
                     "  DPMS is Enabled\\n'\nexit 0\n");
    // A hold of 0 seconds ends at once, so a single run shows both the screen saver being switched
    // off and its settings being put back.
    auto done =
        stand_in("caffeinate", {"-d", "-t", "0"}, {{"DISPLAY", ":7"}, {"XDG_RUNTIME_DIR", (tmp / "runtime").string()}});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_NE(done.err.find("holding the X screen saver and DPMS off"), std::string::npos) << done.err;
    // One shared log is used here because the order matters. After the queries come the three
    // calls that start the hold, then the three that undo it. `s 600 600` repeats the timeout and
    // cycle the fake reported, and `+dpms` follows from its "DPMS is Enabled".
    EXPECT_EQ(read_file(recorded / "xset.log"), "q\nq\ns off\ns noblank\n-dpms\ns 600 600\ns blank\n+dpms\n");
    EXPECT_EQ(records(recorded, "systemd-inhibit"), (std::vector<Args>{{"--list", "--no-pager"}}));
}

TEST_F(StandInTest, CaffeinateWakesTheDisplay) {
    write_recording_tool(fakes, "xset", recorded);
    auto done = stand_in("caffeinate", {"-u", "-t", "5"}, {{"DISPLAY", ":7"}});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    auto calls = records(recorded, "xset");
    // After sorting, "dpms" comes before "s", so the comparison is about which two calls were made
    // and not which came first.
    std::ranges::sort(calls);
    EXPECT_EQ(calls, (std::vector<Args>{{"dpms", "force", "on"}, {"s", "reset"}}));
}

TEST_F(StandInTest, CaffeinateWakesAWaylandDisplayThroughTheScreenSaverNotXset) {
    // The fake xset is there to be ignored. The first case even sets DISPLAY, as a Wayland session
    // with an X server beside it does, and xset must still stay unused.
    write_recording_tool(fakes, "xset", recorded);
    struct Case {
        const char* what;
        commands::Environment env;
        const char* gdbus_script;  // the fake gdbus's answer after recording its call
        int exit_code;
        // Bus names that must have been asked, listed in the same order as the search loop below,
        // because the two lists are compared element by element.
        std::vector<const char*> destinations;
    };
    // Either variable alone marks the session as Wayland: the second case sets only
    // XDG_SESSION_TYPE. Its fake succeeds just for calls that mention org.gnome.ScreenSaver, so
    // the first question fails and the second one answers.
    const Case cases[] = {
        {"freedesktop screen saver",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":7"}},
         "exit 0",
         0,
         {"org.freedesktop.ScreenSaver"}},
        {"GNOME's when the freedesktop one is missing",
         {{"XDG_SESSION_TYPE", "wayland"}},
         "case \"$*\" in *org.gnome.ScreenSaver*) exit 0;; esac; exit 1",
         0,
         {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}},
        {"neither answers",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         "exit 1",
         69,
         {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}},
    };
    for (const Case& c : cases) {
        // The fake gdbus appends to its log, so names left over from an earlier case would
        // otherwise count as asked in this one.
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        // The call is logged before the case's script runs, since that script exits and a refused
        // call has to show up in the log too.
        write_script(fakes / "gdbus",
                     "echo \"$*\" >> '" + (recorded / "gdbus.log").string() + "'\n" + c.gdbus_script + "\n");
        auto done = stand_in("caffeinate", {"-u", "-t", "5"}, c.env);
        EXPECT_EQ(done.exit_code, c.exit_code) << c.what << ": " << done.err;
        const std::string log = read_file(recorded / "gdbus.log");
        std::vector<const char*> asked;
        for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
            if (log.find(std::string("--dest ") + name) != std::string::npos) asked.push_back(name);
        // Both lists are turned into strings first, because comparing `const char*` elements would
        // compare addresses and not text.
        EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.end()),
                  std::vector<std::string>(c.destinations.begin(), c.destinations.end()))
            << c.what << ": " << log;
        EXPECT_TRUE(records(recorded, "xset").empty()) << c.what << ": xset was used on Wayland";
        if (c.exit_code != 0) {
            EXPECT_NE(done.err.find("cannot wake the screen"), std::string::npos) << done.err;
        }
    }
}

TEST_F(StandInTest, CaffeinateFailsClearlyWithoutItsFacility) {
    struct Case {
        Args args;
        commands::Environment env;
        const char* message;
    };
    // Keeping awake ends in the same message with and without a display, since the X way needs
    // xset as well. Waking the screen tells the two apart: a display without the tool, and no
    // display at all.
    const Case cases[] = {
        {{"-d", "-t", "60"}, {}, "nothing can keep the machine awake"},
        {{"-d", "-t", "60"}, {{"DISPLAY", ":7"}}, "nothing can keep the machine awake"},
        {{"-u", "-t", "5"}, {{"DISPLAY", ":7"}}, "xset is not available"},
        {{"-u", "-t", "5"}, {}, "no X display"},
    };
    for (const auto& c : cases) {
        // No fake is written in this test, so PATH holds one empty folder and none of the tools
        // can be found through it. With the system folders included, a real systemd-inhibit or
        // xset could answer.
        auto done = stand_in("caffeinate", c.args, c.env, /*fakes_only=*/true);
        EXPECT_NE(done.exit_code, 0);
        EXPECT_NE(done.err.find(c.message), std::string::npos) << done.err;
    }
}

TEST_F(StandInTest, CaffeinateWithAProcessToWatchHoldsUntilItEnds) {
    // The inhibitor's program lasts the seconds or until the watched process
    // ends, whichever comes first; a hold of 0 seconds is none.
    write_recording_tool(fakes, "systemd-inhibit", recorded);
    // These are the four options in front of the held program. The fake inhibitor later in this
    // test drops them with `shift 4` and then runs the rest, so a change in their number has to be
    // made there too.
    const Args inhibit{"--what=idle:sleep", "--who=Solvane", "--why=Alarm clock keeps the machine awake",
                       "--mode=block"};
    // With a process to watch, `tail --pid=4242` ends when that process does and `timeout` cuts it
    // off after 43200 s. A hold of 0 must use plain `sleep 0`, because `timeout` takes a duration
    // of 0 as no limit.
    const struct {
        Args args;
        Args holder;
    } cases[] = {
        {{"-d", "-t", "43200", "-w", "4242"},
         {"timeout", "--foreground", "43200", "tail", "--pid=4242", "-f", "/dev/null"}},
        {{"-d", "-t", "0", "-w", "4242"}, {"sleep", "0"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        auto done = stand_in("caffeinate", c.args);
        EXPECT_EQ(done.exit_code, 0) << done.err;
        auto calls = records(recorded, "systemd-inhibit");
        std::ranges::sort(calls);
        ASSERT_EQ(calls.size(), 2u);
        // Start from the shared options and add the case's holder, which gives the full argument
        // list of the second call; the first after sorting is the `--list` question.
        Args expected = inhibit;
        expected.insert(expected.end(), c.holder.begin(), c.holder.end());
        EXPECT_EQ(calls[1], expected);
    }
    // The real holder ends with the process it watches.
    write_script(fakes / "systemd-inhibit", "[ \"$1\" = --list ] && exit 0; shift 4; exec \"$@\"");
    const pid_t watched = ::fork();
    // The child lives for 300 ms and leaves through `_exit`, which skips destructors and exit
    // handlers. If it returned into the test instead, it would go on as a second copy of the test
    // program and clean up the same temporary folder.
    if (watched == 0) {
        ::usleep(300 * 1000);
        ::_exit(0);
    }
    // Reaped as soon as it ends: a zombie still counts as running.
    std::thread reaper([watched] { ::waitpid(watched, nullptr, 0); });
    // The limit of 600 s is far longer than the child's 300 ms, so a prompt return can only come
    // from watching the process.
    auto done = stand_in("caffeinate", {"-d", "-t", "600", "-w", std::to_string(watched)});
    // A thread must be joined before its object is destroyed, or the program terminates. The join
    // also means the child has been reaped by the time the results are checked.
    reaper.join();
    EXPECT_FALSE(done.timed_out) << "held on after the watched process ended";
    EXPECT_EQ(done.exit_code, 0) << done.err;
}

TEST_F(StandInTest, CaffeinateRefusesOtherForms) {
    write_recording_tool(fakes, "systemd-inhibit", recorded);
    // The accepted form is narrow: `-d` or `-u`, then `-t` with whole, non-negative seconds, then
    // optionally `-w` with a process number, for `-d` only. "1.5" and "-5" fail as seconds, "0"
    // and "1x" fail as process numbers, and a missing value or an extra word fails too.
    for (const Args& args :
         {Args{}, Args{"-d"}, Args{"-d", "-t"}, Args{"-i", "-t", "5"}, Args{"-d", "-t", "1.5"}, Args{"-d", "-t", "-5"},
          Args{"-d", "-x", "5"}, Args{"-d", "-t", "5", "extra"}, Args{"-d", "-t", "5", "-w"},
          Args{"-d", "-t", "5", "-w", "0"}, Args{"-d", "-t", "5", "-w", "1x"}, Args{"-u", "-t", "5", "-w", "1"},
          Args{"-d", "-t", "5", "-x", "1"}}) {
        auto done = stand_in("caffeinate", args);
        EXPECT_EQ(done.exit_code, 64);
        EXPECT_NE(done.err.find("usage: caffeinate"), std::string::npos);
    }
    // Nothing at all was recorded, so the arguments are judged before even the `--list` question
    // is put to logind.
    EXPECT_TRUE(records(recorded, "systemd-inhibit").empty());
}

TEST_F(StandInTest, LaunchctlListsLoadedServicesByLabel) {
    write_file(tmp / "units",
               "app.solvane.wakehelper.service loaded active running Solvane wake helper\n"
               "cron.service loaded active running Regular background program processing daemon\n");
    // Here the fake's script prints the prepared unit list, so it plays the part of systemctl's
    // own output.
    write_recording_tool(fakes, "systemctl", recorded, "cat '" + (tmp / "units").string() + "'");
    auto done = stand_in("launchctl", {"list"});
    EXPECT_EQ(done.exit_code, 0) << done.err;
    // The label is the first column without ".service", so "cron.service" becomes "cron". The
    // fields are separated by tabs, under a header line with the same three columns.
    EXPECT_EQ(done.out, "PID\tStatus\tLabel\n-\t0\tapp.solvane.wakehelper\n-\t0\tcron\n");
    EXPECT_EQ(records(recorded, "systemctl"),
              (std::vector<Args>{{"list-units", "--type=service", "--all", "--no-legend", "--plain", "--no-pager"}}));
}

TEST_F(StandInTest, LaunchctlLoadsAndUnloadsJobsAsServices) {
    struct Case {
        Args args;
        std::vector<Args> calls;
    };
    const std::string plist = "/Library/LaunchDaemons/app.solvane.wakehelper.plist";
    // The service name comes from the plist's file name: folder and ".plist" are dropped and
    // ".service" is added. For `bootout` it comes from the part after "system/" instead. Loading
    // reloads the units and then enables, unloading only disables, and `-w` changes nothing.
    const Case cases[] = {
        {{"load", "-w", plist}, {{"daemon-reload"}, {"enable", "--now", "app.solvane.wakehelper.service"}}},
        {{"load", plist}, {{"daemon-reload"}, {"enable", "--now", "app.solvane.wakehelper.service"}}},
        {{"unload", "-w", plist}, {{"disable", "--now", "app.solvane.wakehelper.service"}}},
        {{"bootstrap", "system", plist}, {{"daemon-reload"}, {"enable", "--now", "app.solvane.wakehelper.service"}}},
        {{"bootout", "system/app.solvane.wakehelper"}, {}},  // needs the domain as its own word
        {{"bootout", "system", "system/app.solvane.wakehelper"},
         {{"disable", "--now", "app.solvane.wakehelper.service"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        // Calls are told apart by their arguments; each fake call gets its own record.
        write_recording_tool(fakes, "systemctl", recorded);
        auto done = stand_in("launchctl", c.args);
        // Success is expected exactly when the case lists calls, so the one-word `bootout` form
        // must exit non-zero.
        EXPECT_EQ(done.exit_code == 0, !c.calls.empty()) << done.err;
        auto calls = records(recorded, "systemctl");
        std::ranges::sort(calls);
        auto expected = c.calls;
        // Both sides are sorted the same way, so the cases can list their calls in the natural
        // order of reading.
        std::ranges::sort(expected);
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(StandInTest, LaunchctlFailsClearly) {
    // This run has to come before the fake systemctl is written, while the only folder on PATH is
    // still empty.
    auto missing = stand_in("launchctl", {"list"}, {}, /*fakes_only=*/true);
    EXPECT_EQ(missing.exit_code, 69);
    EXPECT_NE(missing.err.find("systemctl is not available"), std::string::npos) << missing.err;
    write_recording_tool(fakes, "systemctl", recorded);
    for (const Args& args : {Args{}, Args{"start", "x"}, Args{"list", "extra"}, Args{"load"}}) {
        auto done = stand_in("launchctl", args);
        EXPECT_EQ(done.exit_code, 64);
        EXPECT_NE(done.err.find("usage: launchctl"), std::string::npos);
    }
}

// The shell command the host would send, through the host's own quoting.
const std::string kTrickyCommand =
    "printf '%s|' \"q\\\"uote\" 'back\\slash' 'it'\\''s' $'tab\\there'; echo; echo to-stderr >&2; exit 3";

TEST_F(StandInTest, OsascriptRunsTheUnescapedCommandDirectlyAsRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root runs the command without pkexec";
    write_recording_tool(fakes, "pkexec", recorded);
    auto done = stand_in("osascript", {"-e", commands::admin_statement(kTrickyCommand)});
    EXPECT_EQ(done.exit_code, 3);
    // `printf '%s|'` puts a bar after each of its four words. Once the shell has removed the
    // quoting, `'it'\''s'` is it's and `$'tab\there'` holds a real tab; the `echo` adds the line
    // end. A mistake in escaping or unescaping would change this text.
    EXPECT_EQ(done.out, "q\"uote|back\\slash|it's|tab\there|\n");
    EXPECT_EQ(done.err, "to-stderr\n");
    EXPECT_TRUE(records(recorded, "pkexec").empty());
}

TEST_F(StandInTest, OsascriptAsksPkexecForAdministratorRights) {
    // The variable forces the pkexec way even for root, so this test gives the same result
    // whichever user runs it.
    const auto force = commands::Environment{{"SOLVANE_OSASCRIPT_USE_PKEXEC", "1"}};
    write_recording_tool(fakes, "pkexec", recorded, "exec \"$@\"");
    auto done = stand_in("osascript", {"-e", commands::admin_statement(kTrickyCommand)}, force);
    EXPECT_EQ(done.exit_code, 3);
    EXPECT_EQ(done.out, "q\"uote|back\\slash|it's|tab\there|\n");
    EXPECT_EQ(done.err, "to-stderr\n");
    // The third word must equal the original command exactly, which shows that quoting it into the
    // statement and unescaping it again loses nothing.
    EXPECT_EQ(records(recorded, "pkexec"), (std::vector<Args>{{"/bin/bash", "-c", kTrickyCommand}}));
}

// The package's polkit actions, installed into a temporary actions folder
// with their scripts' folder moved to `helpers`.
void install_actions(const fs::path& actions, const fs::path& helpers) {
    std::string policy = read_file(SOLVANE_POLKIT_POLICY);
    const std::string installed = "/usr/libexec/solvane/helpers";
    std::size_t moved = 0;
    // The search resumes at the start of the text just written. It still moves on, because the
    // temporary folder's path does not contain the installed one.
    for (auto at = policy.find(installed); at != std::string::npos; at = policy.find(installed, at), ++moved)
        policy.replace(at, installed.size(), helpers.string());
    ASSERT_EQ(moved, 2u) << "one script for each action";
    fs::create_directories(actions);
    write_file(actions / "app.solvane.clock.policy", policy);
}

TEST_F(StandInTest, OsascriptRunsTheScriptOfAnInstalledActionItselfThroughPkexec) {
    // Both folders get the same two scripts, but the policy names only those in `helpers`. What
    // differs between the cases is then the path, not whether a script exists.
    const fs::path helpers = tmp / "installed/helpers";
    const fs::path elsewhere = tmp / "build/helpers";
    const fs::path actions = tmp / "actions";
    install_actions(actions, helpers);
    for (const fs::path& dir : {helpers, elsewhere})
        for (const char* name : {"install.sh", "uninstall.sh"})
            write_script(dir / name, "echo \"ran $0 with $#: $*\"\nexit 4\n");
    write_recording_tool(fakes, "pkexec", recorded, "exec \"$@\"");
    const auto word = [](const fs::path& p) { return commands::shell_word(p.string()); };
    struct Case {
        const char* what;
        std::string command;
        Args pkexec;  // what pkexec was asked to run
    };
    const std::string install = "bash " + word(helpers / "install.sh") + " " + word(helpers);
    // A command goes to pkexec as script and argument only if it is `bash`, a script named by an
    // action, and at most the folder. Everything else is passed whole to `/bin/bash -c`. The last
    // two cases still exit with 4: `&& true` is skipped after a failure, and the script ignores
    // the extra word.
    const Case cases[] = {
        {"the install action's script", install, {(helpers / "install.sh").string(), helpers.string()}},
        {"the uninstall action's script",
         "bash " + word(helpers / "uninstall.sh"),
         {(helpers / "uninstall.sh").string()}},
        {"a script no action names (a build folder)",
         "bash " + word(elsewhere / "install.sh") + " " + word(elsewhere),
         {"/bin/bash", "-c", "bash " + word(elsewhere / "install.sh") + " " + word(elsewhere)}},
        {"more than the script", install + " && true", {"/bin/bash", "-c", install + " && true"}},
        {"a third word", install + " 'x'", {"/bin/bash", "-c", install + " 'x'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        auto done = stand_in("osascript", {"-e", commands::admin_statement(c.command)},
                             {{"SOLVANE_OSASCRIPT_USE_PKEXEC", "1"}, {"SOLVANE_POLKIT_ACTIONS", actions.string()}});
        EXPECT_EQ(records(recorded, "pkexec"), std::vector<Args>{c.pkexec});
        // The script ran, whichever way, and its status came back.
        EXPECT_EQ(done.exit_code, 4) << done.err;
        EXPECT_TRUE(done.out.starts_with("ran ")) << done.out;
    }
    // Without the actions installed the script runs under bash as before.
    fs::remove_all(recorded);
    fs::create_directories(recorded);
    // With the policy gone, the `install` command that ran directly in the first case has to take
    // the `/bin/bash -c` way.
    fs::remove_all(actions);
    auto done = stand_in("osascript", {"-e", commands::admin_statement(install)},
                         {{"SOLVANE_OSASCRIPT_USE_PKEXEC", "1"}, {"SOLVANE_POLKIT_ACTIONS", actions.string()}});
    EXPECT_EQ(done.exit_code, 4) << done.err;
    EXPECT_EQ(records(recorded, "pkexec"), (std::vector<Args>{{"/bin/bash", "-c", install}}));
}

TEST_F(StandInTest, OsascriptReportsADismissedPromptAsCancelled) {
    const auto force = commands::Environment{{"SOLVANE_OSASCRIPT_USE_PKEXEC", "1"}};
    struct Case {
        const char* pkexec;
        bool cancelled;
        const char* passed_through = "";  // shown as is when not a cancel
    };
    // Status 126 alone counts as a cancel. Status 127 is decided by the message: "Request
    // dismissed" is a cancel, while "Not authorized" is an error to show. Any other status is the
    // command's own failure.
    const Case cases[] = {
        {"exit 126", true},
        {"echo 'Error executing command as another user: Request dismissed' >&2; exit 127", true},
        {"echo 'Error executing command as another user: Not authorized' >&2; exit 127", false, "Not authorized"},
        {"echo 'script failed' >&2; exit 1", false, "script failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pkexec);
        write_script(fakes / "pkexec", c.pkexec);
        auto done = stand_in("osascript", {"-e", commands::admin_statement("true")}, force);
        EXPECT_NE(done.exit_code, 0);
        // Both the words and the number are required, so a message with only one of them does not
        // count as a cancel.
        const bool says_cancelled =
            done.err.find("User canceled") != std::string::npos && done.err.find("(-128)") != std::string::npos;
        EXPECT_EQ(says_cancelled, c.cancelled) << done.err;
        // For the cancel cases the text is empty, and `find` of an empty string gives 0, so this
        // check only has effect where a message must pass through.
        EXPECT_NE(done.err.find(c.passed_through), std::string::npos) << done.err;
    }
    // The fake is removed and the system folders are left off PATH, so neither it nor a real
    // pkexec can be found.
    fs::remove(fakes / "pkexec");
    auto missing = stand_in("osascript", {"-e", commands::admin_statement("true")}, force, /*fakes_only=*/true);
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_NE(missing.err.find("pkexec is not available"), std::string::npos) << missing.err;
}

TEST_F(StandInTest, OsascriptRefusesAnyOtherStatement) {
    write_recording_tool(fakes, "pkexec", recorded);
    // The last three statements have the right frame but a broken string: a bare quote in the
    // middle, the escape `\q`, and a closing quote that is itself escaped, which leaves the string
    // open. Those before them lack a statement, use other options, or do not ask for administrator
    // rights.
    for (const Args& args : {
             Args{},
             Args{"-e"},
             Args{"-l", "AppleScript", "-e", "x"},
             Args{"-e", "display dialog \"hi\""},
             Args{"-e", "do shell script \"true\""},
             Args{"-e", "do shell script \"a\"b\" with administrator privileges"},
             Args{"-e", "do shell script \"a\\q\" with administrator privileges"},
             Args{"-e", "do shell script \"a\\\" with administrator privileges"},
         }) {
        auto done = stand_in("osascript", args, {{"SOLVANE_OSASCRIPT_USE_PKEXEC", "1"}});
        EXPECT_NE(done.exit_code, 0) << (args.empty() ? "" : args.back());
        EXPECT_TRUE(done.err.starts_with("osascript: ")) << done.err;
        // -128 is the number of a cancelled prompt, so a refused statement must not carry it and
        // be taken for the user's choice.
        EXPECT_EQ(done.err.find("-128"), std::string::npos);
    }
    EXPECT_TRUE(records(recorded, "pkexec").empty());
}

}  // namespace
}  // namespace solvane::testing
