#include "bridge_protocol.hpp"

#include <string>

#include "message_text.hpp"
#include "shell/permissions.hpp"

namespace shell::gtk {
namespace {

using nlohmann::json;
// Answers keep their objects' key order: a record reaches the page as built.
using answer = nlohmann::ordered_json;

answer success(answer value) { return answer{{"ok", true}, {"value", std::move(value)}}; }

answer failure(answer error) { return answer{{"ok", false}, {"error", std::move(error)}}; }

// The call's argument object, by reference (never copied); an absent or
// null one counts as empty. nullptr for anything that is no object.
const json* arguments_of(const json& message) {
    static const json empty = json::object();
    const auto args = message.find("args");
    if (args == message.end() || args->is_null()) return &empty;
    return args->is_object() ? &*args : nullptr;
}

answer invoke(const json& message, const CommandHandler& commands) {
    const auto name = message.find("name");
    if (name == message.end() || !name->is_string()) return failure("invalid bridge message: missing command name");
    const std::string command = name->get<std::string>();
    if (!commands) return failure(not_found_error(command));
    const json* args = arguments_of(message);
    // Taking a list or a text for "no arguments" would let a call that is
    // wrong do something (a schedule switched off) and answer success.
    if (!args)
        return failure(
            arguments_error(command, std::string("expected an object, got ") + message.at("args").type_name()));
    try {
        const std::optional<CommandResult> result = commands(command, *args);
        if (!result) return failure(not_found_error(command));
        return result->ok ? success(result->value) : failure(result->value);
    } catch (const std::exception& error) {
        // An exception must not unwind into the web view's C callbacks; the
        // page sees it as the command's error instead.
        return failure("command " + command + " failed: " + error.what());
    }
}

answer operate(const json& message, const BridgeContext& context) {
    const auto op = message.find("op");
    if (op == message.end() || !op->is_string()) return failure("invalid bridge message: missing operation");
    const std::string operation = op->get<std::string>();
    const auto label = message.find("label");
    const std::string target =
        (label != message.end() && label->is_string()) ? label->get<std::string>() : context.requester;
    if (!is_permitted(context.config, context.requester, operation))
        return failure(refusal_text(context.requester, operation));
    const json* args = arguments_of(message);
    if (!args)
        return failure("invalid arguments for " + operation + std::string(": expected an object, got ") +
                       message.at("args").type_name());
    try {
        auto result = context.windows.perform(target, operation, *args);
        return result ? success(answer(std::move(*result))) : failure(result.error());
    } catch (const std::exception& error) {
        return failure(operation + " failed: " + error.what());
    }
}

}  // namespace

nlohmann::ordered_json handle_bridge_message(std::string_view message, const BridgeContext& context) {
    const auto parsed_message = parse_message(message);
    if (!parsed_message) return failure("invalid bridge message: " + parsed_message.error());
    const json& parsed = *parsed_message;
    if (!parsed.is_object()) return failure("invalid bridge message: not a JSON object");
    const auto kind = parsed.find("kind");
    if (kind != parsed.end() && *kind == "invoke") return invoke(parsed, context.commands);
    if (kind != parsed.end() && *kind == "op") return operate(parsed, context);
    return failure("invalid bridge message: unknown kind");
}

bool is_command_message(std::string_view message) {
    const auto parsed = parse_message(message);
    if (!parsed || !parsed->is_object()) return false;
    const auto kind = parsed->find("kind");
    return kind != parsed->end() && *kind == "invoke";
}

nlohmann::ordered_json handle_command_message(std::string_view message, const CommandHandler& commands) {
    const auto parsed = parse_message(message);
    if (!parsed || !parsed->is_object()) return failure("invalid bridge message: not a command call");
    return invoke(*parsed, commands);
}

}  // namespace shell::gtk
