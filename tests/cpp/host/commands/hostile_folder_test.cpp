// The host's status and schedule commands against a data folder that another
// local account has filled with traps: each call answers, in bounded time and
// memory, with the neutral answer for what cannot be used.
#include "command_fixture.hpp"
#include "host/commands/helper_status.hpp"
#include "hostile_folder.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::testing {
namespace {

using nlohmann::json;

constexpr std::chrono::seconds kBound{60};

class HostileFolderTest : public CommandTest {
protected:
    void SetUp() override {
        if (!can_plant_as_other_account()) GTEST_SKIP() << "needs root and setpriv to plant files as nobody";
        write_script(fakes / "launchctl", "exit 0");
    }
    // The command's answer as JSON text ({"ok":..,"value":..}), from a child
    // that is killed if it does not answer within the bound.
    json bounded(std::string_view name, const json& args = json::object()) {
        auto answer = within(kBound, [&] {
            auto result = run(name, args);
            return json{{"ok", result.ok}, {"value", json(result.value)}}.dump();
        });
        if (!answer) {
            ADD_FAILURE() << name << " did not answer within " << kBound.count() << " s";
            return json{{"ok", false}, {"value", "hung"}};
        }
        return json::parse(*answer);
    }
    fs::path data() const { return in_root("/Users/Shared/Solvane"); }
};

TEST_F(HostileFolderTest, EveryCallAnswersAndUsesNothingPlanted) {
    int round = 0;
    for (const auto& state : hostile_states()) {
        SCOPED_TRACE(state.name);
        fs::remove_all(ctx.root / "Users");
        const fs::path out = tmp / ("nobody-" + std::to_string(round++));
        plant_as_other_account(state, data(), out, wake::account_schedule_name(ctx.uid));
        const auto planted_mode = fs::symlink_status(out / "real").permissions();

        // Nothing planted under the account's name is its schedule.
        const json status = bounded("get_wake_helper_status");
        ASSERT_EQ(status["ok"], true) << status;
        const json& record = status["value"];
        EXPECT_EQ(record["has_schedule"], false) << record;
        EXPECT_EQ(record["next_wake"], json(nullptr)) << record;
        EXPECT_EQ(record["log_tail"], state.breaks_log ? json(nullptr) : json("a line"));

        const json update = bounded("update_wake_schedule", {{"nextWake", "2099-02-02T06:00:00"}});
        const json planned = bounded("schedule_wake", {{"hour", 6}, {"minute", 0}});
        if (state.blocks_write) {
            EXPECT_EQ(update["ok"], false) << update;
            EXPECT_TRUE(update["value"].get<std::string>().starts_with(state.blocks_write)) << update;
            EXPECT_EQ(planned["ok"], false) << planned;
            EXPECT_TRUE(planned["value"].get<std::string>().starts_with("Write error: ")) << planned;
        } else {
            EXPECT_EQ(update, json({{"ok", true}, {"value", "Wake-Schedule aktualisiert: 2099-02-02T06:00:00"}}));
            EXPECT_EQ(planned["ok"], true) << planned;
            EXPECT_EQ(bounded("get_wake_helper_status")["value"]["has_schedule"], true);
        }
        if (state.breaks_folder && state.in_parent && fs::is_symlink(data())) {
            // Nothing was written through the link.
            EXPECT_EQ(read_file(out / "real" / "schedules" / wake::account_schedule_name(ctx.uid)), kValidSchedule);
            EXPECT_EQ(fs::symlink_status(out / "real").permissions(), planted_mode);
        }
    }
}

}  // namespace
}  // namespace solvane::testing
