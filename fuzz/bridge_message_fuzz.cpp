// The bridge's message handling: parsing the page's text, the permission
// check of shell operations, and the way into the command dispatch (with the
// process runner faked and files confined to a temporary root).
//
// Input: one message text as the page's script would post it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge_protocol.hpp"
#include "host/commands/dispatch.hpp"
#include "host/config.hpp"
#include "fake_surroundings.hpp"
#include "fuzz_check.hpp"
#include "shell/permissions.hpp"

namespace {

using nlohmann::json;

// Records what reaches the backend; answers with what it was given.
class RecordingWindows : public shell::gtk::WindowOperations {
public:
    std::expected<json, std::string> perform(std::string_view target, std::string_view operation,
                                             const json& args) override {
        calls.push_back({std::string(target), std::string(operation), args.is_object()});
        if (operation.ends_with("close")) return std::unexpected(std::string("no such window"));
        return json{{"target", target}, {"args", args.size()}};
    }
    struct Call {
        std::string target, operation;
        bool args_object;
    };
    std::vector<Call> calls;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const shell::AppConfig config = solvane::app_config();
    auto& world = solvane::fuzzing::surroundings();
    FuzzedDataProvider nothing(nullptr, 0);
    world.arrange(nothing);
    static const shell::CommandHandler commands = solvane::commands::make_command_handler(world.context());

    RecordingWindows windows;
    const shell::gtk::BridgeContext context{config, commands, windows, solvane::kMainWindow};
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const auto answer = shell::gtk::handle_bridge_message(message, context);

    // One answer, of one of the two shapes, that encodes as it is.
    FUZZ_CHECK(answer.is_object() && answer.size() == 2);
    FUZZ_CHECK(answer.contains("ok") && answer["ok"].is_boolean());
    if (answer["ok"] == true)
        FUZZ_CHECK(answer.contains("value"));
    else
        FUZZ_CHECK(answer.contains("error") && answer["error"].is_string());
    (void)answer.dump();

    // The backend is asked only for what the requesting window may do, and
    // always with an argument object.
    FUZZ_CHECK(windows.calls.size() <= 1);
    for (const auto& call : windows.calls) {
        FUZZ_CHECK(shell::is_permitted(config, solvane::kMainWindow, call.operation));
        FUZZ_CHECK(call.args_object);
    }
    // A message that is not one JSON object never reaches a command or the backend.
    const json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        FUZZ_CHECK(answer["ok"] == false);
        FUZZ_CHECK(windows.calls.empty() && world.started().empty());
    }
    return 0;
}
