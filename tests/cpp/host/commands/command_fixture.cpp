/*
 * Creates the folders and points the context at them, so a test shapes what a command sees by
 * writing files or setting members before the call. run builds on call and turns a declined
 * command into a test failure.
 */
#include "command_fixture.hpp"

namespace solvane::testing {

CommandTest::CommandTest() {
    fs::create_directories(fakes);
    fs::create_directories(recorded);
    fs::create_directories(resources / "helpers");
    fs::create_directories(tmp / "root");
    ctx.root = tmp / "root";
    // This lambda and the clock's read the fixture's members when called, so a test can change
    // them after construction.
    ctx.resource_dir = [this]() -> std::expected<fs::path, std::string> { return resources; };
    // The fakes folder comes first, so a fake shadows the system tool of the same name.
    ctx.child_env["PATH"] = fakes.string() + ":/usr/bin:/bin";
    ctx.now = [this] { return now; };
}

// Builds a new handler for each call, so changes to ctx between calls take effect.
std::optional<shell::CommandResult> CommandTest::call(std::string_view name, const nlohmann::json& args) {
    return commands::make_command_handler(ctx)(name, args);
}

shell::CommandResult CommandTest::run(std::string_view name, const nlohmann::json& args) {
    auto result = call(name, args);
    if (!result) {
        ADD_FAILURE() << name << " was declined";
        return shell::CommandResult::failure("declined");
    }
    return *result;
}

void CommandTest::install_current() {
    write_file(in_root("/usr/local/bin/SolvaneWakeHelper"), "");
    write_file(in_root("/Library/LaunchDaemons/app.solvane.wakehelper.plist"), "");
}

void CommandTest::install_legacy() {
    write_file(in_root("/usr/local/bin/RingvaleWakeHelper"), "");
    write_file(in_root("/Library/LaunchDaemons/app.ringvale.wakehelper.plist"), "");
}

}  // namespace solvane::testing
