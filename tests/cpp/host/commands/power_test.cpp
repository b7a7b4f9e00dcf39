// prevent_sleep and wake_screen start caffeinate on their own and never wait.
#include <fstream>

#include "command_fixture.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

class PowerTest : public CommandTest {};

TEST_F(PowerTest, StartsCaffeinateWithItsThreeArguments) {
    write_recording_tool(fakes, "caffeinate", recorded);
    struct Case {
        const char* command;
        json args;
        const char* answer;
        std::vector<std::string> caffeinate_args;
    };
    const Case cases[] = {
        {"prevent_sleep", {{"minutes", 720}}, "Schlafmodus für 720 Minuten deaktiviert", {"-d", "-t", "43200"}},
        {"prevent_sleep", {{"minutes", 0}}, "Schlafmodus für 0 Minuten deaktiviert", {"-d", "-t", "0"}},
        {"prevent_sleep",
         {{"minutes", 71582788}},
         "Schlafmodus für 71582788 Minuten deaktiviert",
         {"-d", "-t", "4294967280"}},
        {"wake_screen", json::object(), "Bildschirm aufgeweckt", {"-u", "-t", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + c.args.dump());
        fs::remove_all(recorded);
        fs::create_directories(recorded);
        auto result = run(c.command, c.args);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, json(c.answer));
        ASSERT_TRUE(eventually([&] { return records(recorded, "caffeinate").size() == 1; }));
        EXPECT_EQ(records(recorded, "caffeinate")[0], c.caffeinate_args);
    }
}

TEST_F(PowerTest, RefusesMinutesWhoseSecondsDoNotFit32Bits) {
    write_recording_tool(fakes, "caffeinate", recorded);
    auto result = run("prevent_sleep", {{"minutes", 71582789}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.value.get<std::string>().starts_with("Fehler: ")) << result.value;
    EXPECT_NE(result.value.get<std::string>().find("71582788"), std::string::npos) << result.value;
    EXPECT_TRUE(records(recorded, "caffeinate").empty());
}

TEST_F(PowerTest, TwoCallsStartTwoProcessesAndNeitherWaitsForTheOther) {
    // Each fake runs until its stop file appears (or the test's folder is
    // gone): both calls return while the first process still runs.
    const auto stop = tmp / "stop";
    write_recording_tool(
        fakes, "caffeinate", recorded,
        "while [ -d '" + tmp.path().string() + "' ] && [ ! -e '" + stop.string() + "' ]; do sleep 0.05; done");
    EXPECT_TRUE(run("prevent_sleep", {{"minutes", 720}}).ok);
    EXPECT_TRUE(run("prevent_sleep", {{"minutes", 720}}).ok);
    const bool both_running = eventually([&] { return records(recorded, "caffeinate").size() == 2; });
    write_file(stop, "");
    EXPECT_TRUE(both_running);
    auto calls = records(recorded, "caffeinate");
    for (const auto& args : calls) EXPECT_EQ(args, (std::vector<std::string>{"-d", "-t", "43200"}));
}

TEST_F(PowerTest, LeavesNoZombieOnceCaffeinateEnds) {
    const auto pid_file = tmp / "pid";
    write_script(fakes / "caffeinate", "echo $$ > '" + pid_file.string() + ".tmp' && mv '" + pid_file.string() +
                                           ".tmp' '" + pid_file.string() + "'");
    EXPECT_TRUE(run("wake_screen").ok);
    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }));
    const auto proc = fs::path("/proc") / read_file(pid_file).substr(0, read_file(pid_file).find('\n'));
    // A zombie keeps its /proc entry (state Z) until someone reaps it.
    EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << read_file(proc / "stat");
}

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
    ASSERT_EQ(std::string(std::getenv("PATH")).find(fakes.string()), std::string::npos);
    EXPECT_TRUE(run("wake_screen").ok);
    EXPECT_TRUE(eventually([&] { return records(recorded, "caffeinate").size() == 1; }));
}

}  // namespace
}  // namespace solvane::testing
