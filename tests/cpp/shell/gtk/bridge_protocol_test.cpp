/*
 * Passes messages to the bridge as the JSON text a page would send and checks the JSON answer that
 * comes back. An "invoke" message goes to a command handler, while an "op" message goes to the
 * window backend if the permissions of the requesting window allow it. Small substitutes play both
 * parts, and the recorded backend calls show whether a refused message was stopped before it got
 * there. Further tests cover broken input, nesting depth and lone surrogates, and compare the
 * separate path for command messages with the full protocol.
 */
#include "bridge_protocol.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "message_text.hpp"
#include "shell/permissions.hpp"

namespace shell::gtk {
namespace {

using nlohmann::json;

// Holds its own copies, because `perform` receives string views that need not stay valid after the
// call returns.
struct Call {
    std::string target, operation;
    json args;
};

// Records what the backend was asked to do; answers with the target label.
class RecordingWindows : public WindowOperations {
public:
    std::vector<Call> calls;
    std::expected<json, std::string> perform(std::string_view target, std::string_view operation,
                                             const json& args) override {
        // The call is recorded before the outcome is chosen, so an operation that fails still
        // counts as having reached the backend.
        calls.push_back({std::string(target), std::string(operation), args});
        if (operation == "window:broken") return std::unexpected("broken on purpose");
        return json{{"target", target}};
    }
};

AppConfig config_with_permissions() {
    AppConfig config;
    // The two windows have no operation in common, so an answer shows whose permissions were used.
    // Both may only do what is listed: "main" may not set a title and "other" may not close.
    config.permissions["main"] = {"window:close", "window:broken"};
    config.permissions["other"] = {"window:set-title"};
    return config;
}

std::optional<CommandResult> commands(std::string_view name, const json& args) {
    if (name == "echo") return CommandResult::success(args);
    if (name == "fail") return CommandResult::failure("it failed");
    // `at` throws when the key is missing, so calling this with empty arguments produces an
    // exception inside the handler.
    if (name == "throw") return CommandResult::success(args.at("absent"));
    if (name == "record") {
        // An ordered object keeps its keys as inserted. A plain `json` sorts them, which would put
        // "daemon_loaded" before "installed".
        nlohmann::ordered_json record;
        for (const char* key : {"installed", "daemon_loaded", "has_schedule", "next_wake", "log_tail"})
            record[key] = nullptr;
        return CommandResult::success(record);
    }
    // No value means that the name is not known here, which the bridge turns into its not-found
    // error. A failure, by contrast, carries the command's own text.
    return std::nullopt;
}

TEST(BridgeProtocol, RecordsReachThePageWithTheirKeysInTheOrderBuilt) {
    const AppConfig config = config_with_permissions();
    RecordingWindows windows;
    const auto answer =
        handle_bridge_message(R"({"kind":"invoke","name":"record","args":{}})", {config, commands, windows, "main"});
    // Compared as text on purpose, since equality between plain `json` values would not notice a
    // changed key order.
    EXPECT_EQ(answer.dump(), R"({"ok":true,"value":{"installed":null,"daemon_loaded":null,"has_schedule":null,)"
                             R"("next_wake":null,"log_tail":null}})");
}

struct Case {
    const char* name;
    std::string message;
    json expected;
};

TEST(BridgeProtocol, AnswersEveryMessageWithOneValueOrOneError) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    // In the expected values, nlohmann reads a braced list as an object when every element is a
    // pair that starts with a string. So `{{"a", {1, "ü"}}}` is an object, while `{1, "ü"}` inside
    // it stays an array.
    const std::vector<Case> cases = {
        {"command result",
         R"({"kind":"invoke","name":"echo","args":{"a":[1,"ü"]}})",
         {{"ok", true}, {"value", {{"a", {1, "ü"}}}}}},
        {"missing args become an empty object",
         R"({"kind":"invoke","name":"echo"})",
         {{"ok", true}, {"value", json::object()}}},
        {"command error", R"({"kind":"invoke","name":"fail","args":{}})", {{"ok", false}, {"error", "it failed"}}},
        {"declined command",
         R"({"kind":"invoke","name":"nope","args":{}})",
         {{"ok", false}, {"error", not_found_error("nope")}}},
        {"refused operation",
         R"({"kind":"op","label":"main","op":"window:set-title","args":{"title":"x"}})",
         {{"ok", false}, {"error", refusal_text("main", "window:set-title")}}},
        {"granted operation",
         R"({"kind":"op","label":"main","op":"window:close"})",
         {{"ok", true}, {"value", {{"target", "main"}}}}},
        {"operation error",
         R"({"kind":"op","label":"main","op":"window:broken"})",
         {{"ok", false}, {"error", "broken on purpose"}}},
    };
    for (const Case& c : cases) {
        RecordingWindows windows;
        const BridgeContext context{config, handler, windows, "main"};
        // Converting to plain `json` leaves key order out of this comparison; only the content
        // counts here.
        EXPECT_EQ(json(handle_bridge_message(c.message, context)), c.expected) << c.name;
    }
}

TEST(BridgeProtocol, MalformedMessagesAreErrorsNotCrashes) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    const BridgeContext context{config, handler, windows, "main"};
    // The inputs go from no JSON at all, through JSON of the wrong shape, to a known kind with
    // missing or wrongly typed fields.
    for (const char* message :
         {"", "not json", "[1,2]", R"({"kind":"other"})", R"({"kind":"invoke"})", R"({"kind":"invoke","name":7})",
          R"({"kind":"op"})", R"({"kind":"op","op":"window:close","args":[1]})"}) {
        const json answer = handle_bridge_message(message, context);
        EXPECT_EQ(answer["ok"], false) << message;
        EXPECT_TRUE(answer["error"].is_string()) << message;
    }
    // The last message names an operation that "main" may perform, yet its array arguments keep it
    // from the backend.
    EXPECT_TRUE(windows.calls.empty());
}

TEST(BridgeProtocol, AThrowingHandlerBecomesAnErrorText) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    const json answer =
        handle_bridge_message(R"({"kind":"invoke","name":"throw","args":{}})", {config, handler, windows, "main"});
    EXPECT_EQ(answer["ok"], false);
    ASSERT_TRUE(answer["error"].is_string());
    // Only the command's name is looked for, because the rest of the text comes from the JSON
    // library's exception.
    EXPECT_NE(answer["error"].get<std::string>().find("throw"), std::string::npos);
}

TEST(BridgeProtocol, WithoutAHandlerEveryCommandIsNotFound) {
    const AppConfig config = config_with_permissions();
    // A default-constructed handler holds no function, so the bridge has to answer for it, with
    // the same error as for a name the handler declines.
    const CommandHandler none;
    RecordingWindows windows;
    const json answer = handle_bridge_message(R"({"kind":"invoke","name":"echo"})", {config, none, windows, "main"});
    EXPECT_EQ(answer, (json{{"ok", false}, {"error", not_found_error("echo")}}));
}

TEST(BridgeProtocol, TheRequestingWindowsPermissionsDecide) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    // "other" may set its title, but a page in "main" asking for it on
    // "other" is judged by main's permissions.
    const json refused =
        handle_bridge_message(R"({"kind":"op","label":"other","op":"window:set-title","args":{"title":"x"}})",
                              {config, handler, windows, "main"});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_TRUE(windows.calls.empty());

    // The message is the same as before and only the requesting window has changed, so the grant
    // comes from the context and not from the label in the message.
    const json granted =
        handle_bridge_message(R"({"kind":"op","label":"other","op":"window:set-title","args":{"title":"x"}})",
                              {config, handler, windows, "other"});
    EXPECT_EQ(granted["ok"], true);
    ASSERT_EQ(windows.calls.size(), 1u);
    EXPECT_EQ(windows.calls[0].target, "other");
    EXPECT_EQ(windows.calls[0].args, (json{{"title", "x"}}));
}

TEST(BridgeProtocol, AnUnknownWindowLabelIsRefused) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    // The message carries no label, so the refusal names the requesting window. "stranger" has no
    // entry in the permissions, which has to mean that nothing is allowed.
    const json answer =
        handle_bridge_message(R"({"kind":"op","op":"window:close"})", {config, handler, windows, "stranger"});
    EXPECT_EQ(answer, (json{{"ok", false}, {"error", refusal_text("stranger", "window:close")}}));
    EXPECT_TRUE(windows.calls.empty());
}

TEST(BridgeProtocol, DeepNestingIsRefusedWithoutCrashing) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    const BridgeContext context{config, handler, windows, "main"};
    // Builds a message whose argument "a" is `depth` arrays inside each other, opened and closed
    // evenly so that it is valid JSON at any depth.
    auto nested = [](int depth) {
        return R"({"kind":"invoke","name":"echo","args":{"a":)" + std::string(depth, '[') + std::string(depth, ']') +
               "}}";
    };
    // The message itself and the args object are two levels.
    const json fits = handle_bridge_message(nested(kMaxMessageNesting - 2), context);
    EXPECT_EQ(fits["ok"], true) << fits.dump().substr(0, 200);
    // With the limit of 64, the call above uses 62 arrays plus 2 levels and just fits, while 63
    // plus 2 makes 65 and is refused. The depth of 80000 must give the same plain error and not
    // exhaust the stack.
    for (int depth : {kMaxMessageNesting - 1, 80000}) {
        const json answer = handle_bridge_message(nested(depth), context);
        EXPECT_EQ(answer, (json{{"ok", false}, {"error", "invalid bridge message: nested deeper than 64 levels"}}))
            << depth;
    }
}

TEST(BridgeProtocol, LoneSurrogatesBecomeReplacementCharacters) {
    const AppConfig config = config_with_permissions();
    const CommandHandler handler = commands;
    RecordingWindows windows;
    const BridgeContext context{config, handler, windows, "main"};
    struct Case {
        const char* sent;      // the label as JSON.stringify writes it
        const char* received;  // UTF-8
    };
    const Case cases[] = {
        {R"(a\ud83db)",
         "a\xef\xbf\xbd"
         "b"},                                                      // a high half alone
        {R"(a\uDE00)", "a\xef\xbf\xbd"},                            // a low half alone
        {R"(\ud83d\ud83d\ude00)", "\xef\xbf\xbd\xf0\x9f\x98\x80"},  // a lone half, then a pair
        {R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"},                    // a proper pair is kept
        {R"(\\ud800)", "\\ud800"},                                  // an escaped backslash, then text
        {R"(\ud800\n)", "\xef\xbf\xbd\n"},
        {R"(\u00e9)", "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // `c.sent` is placed between the quotes without any escaping, so its backslash sequences
        // reach the parser as JSON escapes.
        const json answer = handle_bridge_message(
            std::string(R"({"kind":"invoke","name":"echo","args":{"label":")") + c.sent + R"("}})", context);
        EXPECT_EQ(answer, (json{{"ok", true}, {"value", {{"label", c.received}}}}));
    }
    // Outside strings nothing is rewritten: a message that is no JSON stays so.
    EXPECT_EQ(replace_lone_surrogates(R"({"a":1} \ud800)"), R"({"a":1} \ud800)");
}

TEST(BridgeProtocol, ArgumentsThatAreNoObjectAreRefusedBeforeTheCommand) {
    const AppConfig config = config_with_permissions();
    int calls = 0;
    // Wraps `commands` to count the calls, which shows whether the handler was reached at all and
    // not just what was answered.
    const CommandHandler handler = [&](std::string_view name, const json& args) {
        ++calls;
        return commands(name, args);
    };
    RecordingWindows windows;
    const BridgeContext context{config, handler, windows, "main"};
    for (const char* args : {"[]", "[null,null,null]", R"("x")", "5", "true"}) {
        SCOPED_TRACE(args);
        // The error names the JSON type that was sent, so `[]` is reported as an array and `5` as
        // a number.
        const json answer =
            handle_bridge_message(std::string(R"({"kind":"invoke","name":"echo","args":)") + args + "}", context);
        EXPECT_EQ(answer, (json{{"ok", false},
                                {"error", arguments_error("echo", "expected an object, got " +
                                                                      std::string(json::parse(args).type_name()))}}));
        // Window operations follow the same rule, tried with one that "main" is allowed, so that a
        // missing permission cannot be the cause.
        const json op = handle_bridge_message(
            std::string(R"({"kind":"op","label":"main","op":"window:close","args":)") + args + "}", context);
        EXPECT_EQ(op["ok"], false);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(windows.calls.empty());
    // null and a missing key still mean "no arguments".
    EXPECT_EQ(handle_bridge_message(R"({"kind":"invoke","name":"echo","args":null})", context)["ok"], true);
    // Exactly one call in total: the null arguments got through, and none of the refused ones did.
    EXPECT_EQ(calls, 1);
}

TEST(BridgeProtocol, CommandCallsAreAnsweredApartAsTheWholeProtocolAnswersThem) {
    // What goes to the command thread: command calls only, answered exactly
    // as handle_bridge_message answers them; window operations and malformed
    // messages stay with the main thread.
    const AppConfig config = config_with_permissions();
    RecordingWindows windows;
    const CommandHandler handler = commands;
    // The kind alone decides: an "invoke" without a name still counts as a command and gets its
    // error on that path, while an array containing "invoke" does not.
    const struct {
        const char* message;
        bool command;
    } cases[] = {
        {R"({"kind":"invoke","name":"echo","args":{"a":1}})", true},
        {R"({"kind":"invoke","name":"fail"})", true},
        {R"({"kind":"invoke","name":"throw","args":{}})", true},
        {R"({"kind":"invoke","name":"nope","args":{}})", true},
        {R"({"kind":"invoke","name":"echo","args":[1]})", true},
        {R"({"kind":"invoke"})", true},
        {R"({"kind":"op","op":"window:close","args":{}})", false},
        {R"({"kind":"other"})", false},
        {R"(["invoke"])", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_command_message(c.message), c.command) << c.message;
        // Only command messages belong to `handle_command_message`, so the comparison below is
        // limited to them.
        if (!c.command) continue;
        // Failing, throwing, unknown and malformed commands are compared as well as the successful
        // one, so a change to error handling on one path has to be matched on the other.
        EXPECT_EQ(json(handle_command_message(c.message, handler)),
                  json(handle_bridge_message(c.message, {config, handler, windows, "main"})))
            << c.message;
    }
    EXPECT_TRUE(windows.calls.empty());
}

}  // namespace
}  // namespace shell::gtk
