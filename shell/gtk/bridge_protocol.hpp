// The message protocol between the injected bridge and the backend.
//
// The page sends one JSON text per call:
//   {"kind":"invoke","name":<command>,"args":<object>}      the program's commands
//   {"kind":"op","label":<window>,"op":<operation>,"args":<object>}  shell operations
// and receives one JSON text: {"ok":true,"value":...} or {"ok":false,"error":...}.
// The bridge script resolves or rejects the page's promise with exactly that
// value or error.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"
#include "shell/config.hpp"

namespace shell::gtk {

// The shell's own operations, carried out by the backend.
class WindowOperations {
public:
    virtual ~WindowOperations() = default;
    // `target` is the label the page addressed; `args` is always an object.
    virtual std::expected<nlohmann::json, std::string> perform(std::string_view target, std::string_view operation,
                                                               const nlohmann::json& args) = 0;
};

struct BridgeContext {
    const AppConfig& config;
    const CommandHandler& commands;
    WindowOperations& windows;
    // Label of the window whose page sent the message: the permission set of
    // this label decides, whatever label the message names.
    std::string requester;
};

// Answers one message. Never throws: a malformed message, a refused
// operation, a declined command and a handler that throws all become
// {"ok":false,"error":<text>}.
nlohmann::ordered_json handle_bridge_message(std::string_view message, const BridgeContext& context);

// True for a message that calls one of the program's commands: the backend
// answers it later, off the main thread, through handle_command_message.
bool is_command_message(std::string_view message);

// Answers a command message as handle_bridge_message does, needing nothing
// but the handler, so it can run on another thread. Never throws.
nlohmann::ordered_json handle_command_message(std::string_view message, const CommandHandler& commands);

}  // namespace shell::gtk
