// What the host can see of the wake helper: files, launchd, schedule, log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/commands/context.hpp"

namespace solvane::commands {

bool is_wake_helper_installed(const Context& ctx);

// The WakeHelperStatus record, keys in their fixed order.
nlohmann::ordered_json wake_helper_status(const Context& ctx);

// The last `count` lines of a log text, joined with line feeds.
std::string last_lines(std::string_view text, std::size_t count);

}  // namespace solvane::commands
