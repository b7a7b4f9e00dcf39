// prevent_sleep and wake_screen start caffeinate on their own and never wait.
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "command_fixture.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PowerTest : public CommandTest {};

TEST_F(PowerTest, StartsCaffeinateWithItsArguments) {
    // The hold names the host's process, so that it ends with the host.
    const std::string host = std::to_string(getpid());
    write_recording_tool(fakes, "caffeinate", recorded);
    struct Case {
        const char* command;
        json args;
        const char* answer;
        std::vector<std::string> caffeinate_args;
    };
    // Minutes become seconds: 720 gives 43200. The largest accepted value, 71582788, gives
    // 4294967280, just under the 32-bit limit of 4294967295. Zero is passed on as an ordinary
    // duration.
    const Case cases[] = {
        {"prevent_sleep",
         {{"minutes", 720}},
         "Schlafmodus für 720 Minuten deaktiviert",
         {"-d", "-t", "43200", "-w", host}},
        {"prevent_sleep", {{"minutes", 0}}, "Schlafmodus für 0 Minuten deaktiviert", {"-d", "-t", "0", "-w", host}},
        {"prevent_sleep",
         {{"minutes", 71582788}},
         "Schlafmodus für 71582788 Minuten deaktiviert",
         {"-d", "-t", "4294967280", "-w", host}},
        {"wake_screen", json::object(), "Bildschirm aufgeweckt", {"-u", "-t", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + c.args.dump());
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        auto result = run(c.command, c.args);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, json(c.answer));
        // The command returns without waiting, so the fake may not have written its record yet.
        // The folder was emptied for this case, so one record means one start.
        ASSERT_TRUE(eventually([&] { return records(recorded, "caffeinate").size() == 1; }));
        EXPECT_EQ(records(recorded, "caffeinate")[0], c.caffeinate_args);
    }
}

// 71582789 fits 32 bits and passes the argument check, but times 60 it is 4294967340, over
// 4294967295. The body must refuse it, not wrap around to a short hold, and its message names the
// largest value allowed.
TEST_F(PowerTest, RefusesMinutesWhoseSecondsDoNotFit32Bits) {
    write_recording_tool(fakes, "caffeinate", recorded);
    auto result = run("prevent_sleep", {{"minutes", 71582789}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.value.get<std::string>().starts_with("Fehler: ")) << result.value;
    EXPECT_NE(result.value.get<std::string>().find("71582788"), std::string::npos) << result.value;
    EXPECT_TRUE(records(recorded, "caffeinate").empty());
}

TEST_F(PowerTest, EachCallReplacesTheHoldBeforeItAndNoneWaits) {
    // Each fake holds (with a child of its own, as the stand-in has) until it
    // is ended; it writes its own and its child's number first.
    const auto pids = tmp / "pids";
    fs::create_directories(pids);
    // Each fake writes a file named after its own process number, so two holds never share one.
    write_recording_tool(fakes, "caffeinate", recorded,
                         "sleep 600 & echo \"$$ $!\" > '" + pids.string() + "'/$$; wait");
    // A file can be seen after the shell created it and before echo filled it; such a file fails
    // to parse and is left out until a later poll. Files outlive their processes, so the count is
    // of holds started, not of holds running.
    auto holds = [&] {
        std::vector<std::pair<pid_t, pid_t>> found;
        for (const auto& f : fs::directory_iterator(pids)) {
            std::istringstream words(read_file(f.path()));
            pid_t leader = 0, child = 0;
            if (words >> leader >> child) found.emplace_back(leader, child);
        }
        return found;
    };
    // A zombie has ended and only waits to be reaped, so it counts as not alive.
    auto alive = [](pid_t pid) {
        const auto state = process_state(pid);
        return state && *state != 'Z';
    };

    ASSERT_TRUE(run("prevent_sleep", {{"minutes", 720}}).ok);
    ASSERT_TRUE(eventually([&] { return holds().size() == 1; }));
    const auto first = holds()[0];
    EXPECT_TRUE(alive(first.first) && alive(first.second));

    ASSERT_TRUE(run("prevent_sleep", {{"minutes", 720}}).ok);  // the renewal
    ASSERT_TRUE(eventually([&] { return holds().size() == 2; }));
    // Both processes are checked, since ending only the script would leave its sleep running.
    EXPECT_TRUE(eventually([&] { return !alive(first.first) && !alive(first.second); }))
        << "the renewed hold and what it started are ended";
    // Directory order is unspecified, so the second hold is found as the one that differs from the
    // first.
    std::pair<pid_t, pid_t> second{};
    for (const auto& h : holds())
        if (h != first) second = h;
    EXPECT_TRUE(alive(second.first) && alive(second.second));

    ASSERT_TRUE(run("prevent_sleep", {{"minutes", 0}}).ok);  // switched off
    EXPECT_TRUE(eventually([&] { return !alive(second.first) && !alive(second.second); }));
}

// The hold's lifetime is tied to the handler: leaving the inner block destroys the handler, and
// that must end caffeinate along with its child.
TEST_F(PowerTest, TheLastHoldEndsWithTheHandler) {
    const auto pids = tmp / "pids";
    // The numbers are written to a temporary name and then renamed, so the file is complete as
    // soon as it exists.
    write_recording_tool(fakes, "caffeinate", recorded,
                         "sleep 600 & echo \"$$ $!\" > '" + pids.string() + ".tmp'; mv '" + pids.string() + ".tmp' '" +
                             pids.string() + "'; wait");
    {
        auto handler = commands::make_command_handler(ctx);
        // If the fixture's context kept its reference, the hold would survive the end of the
        // block.
        ctx.keep_awake.reset();  // the handler holds the only reference now
        ASSERT_TRUE((*handler("prevent_sleep", {{"minutes", 720}})).ok);
        ASSERT_TRUE(eventually([&] { return fs::exists(pids); }));
    }
    std::istringstream words(read_file(pids));
    pid_t leader = 0, child = 0;
    ASSERT_TRUE(words >> leader >> child);
    // Asks for the /proc entries to be gone, which is stricter than having ended: a zombie would
    // still have one.
    EXPECT_TRUE(eventually([&] {
        return !fs::exists(fs::path("/proc") / std::to_string(leader)) &&
               !fs::exists(fs::path("/proc") / std::to_string(child));
    }));
}

TEST_F(PowerTest, LeavesNoZombieOnceCaffeinateEnds) {
    const auto pid_file = tmp / "pid";
    // This fake ends right after leaving its number, with no later command to prompt the cleanup.
    write_script(fakes / "caffeinate", "echo $$ > '" + pid_file.string() + ".tmp' && mv '" + pid_file.string() +
                                           ".tmp' '" + pid_file.string() + "'");
    EXPECT_TRUE(run("wake_screen").ok);
    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }));
    // echo ends the number with a newline, which must not become part of the path.
    const auto proc = fs::path("/proc") / read_file(pid_file).substr(0, read_file(pid_file).find('\n'));
    // A zombie keeps its /proc entry (state Z) until someone reaps it.
    EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << read_file(proc / "stat");
}

// Not waiting for the program does not hide a failed start: both commands still report it, with
// the system's own text.
TEST_F(PowerTest, MissingCaffeinateIsAnErrorFromTheSystem) {
    ctx.child_env["PATH"] = fakes.string();  // holds no caffeinate
    for (auto [command, args] :
         {std::pair{"prevent_sleep", json{{"minutes", 720}}}, std::pair{"wake_screen", json::object()}}) {
        auto result = run(command, args);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.value, json("Fehler: No such file or directory")) << command;
    }
}

TEST_F(PowerTest, CaffeinateIsLookedUpInTheChildrensPathNotTheHosts) {
    // The host's own PATH has no fakes folder; only the children's does.
    write_recording_tool(fakes, "caffeinate", recorded);
    // If the host's PATH held the fakes as well, the success below would not tell which of the two
    // was searched.
    ASSERT_EQ(std::string(std::getenv("PATH")).find(fakes.string()), std::string::npos);
    EXPECT_TRUE(run("wake_screen").ok);
    EXPECT_TRUE(eventually([&] { return records(recorded, "caffeinate").size() == 1; }));
}

}  // namespace
}  // namespace solvane::testing
