// The contract between the shell and the program's own command handler.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

// One answer to a page call: a JSON value on success, or a JSON string on the
// error path (the page's promise rejects with it). Objects keep the order in
// which their keys were set, so a record reaches the page as it was built.
struct CommandResult {
    bool ok = true;
    nlohmann::ordered_json value;

    static CommandResult success(nlohmann::ordered_json v) { return {true, std::move(v)}; }
    static CommandResult failure(std::string text) { return {false, nlohmann::ordered_json(std::move(text))}; }
};

// Called on the main thread for every `core.invoke(name, args)` of the page.
// Returning nullopt declines the call: the name is not the program's, and the
// shell answers with its own not-found error.
using CommandHandler = std::function<std::optional<CommandResult>(std::string_view name, const nlohmann::json& args)>;

// The shell's own error texts, so that every handler words them alike.
std::string not_found_error(std::string_view command);
std::string argument_error(std::string_view command, std::string_view key, std::string_view problem);
// For the argument object as a whole (a list or a text where an object
// belongs).
std::string arguments_error(std::string_view command, std::string_view problem);

}  // namespace shell
