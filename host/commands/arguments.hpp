// Reading a page call's arguments, key by key, with the types the commands
// declare. A failure is the shell's own argument-error text.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace solvane::commands {

std::expected<std::uint32_t, std::string> read_u32(std::string_view command, const nlohmann::json& args,
                                                   std::string_view key);
std::expected<std::uint8_t, std::string> read_u8(std::string_view command, const nlohmann::json& args,
                                                 std::string_view key);
// A string, or null / absent (both mean "no value").
std::expected<std::optional<std::string>, std::string> read_optional_text(std::string_view command,
                                                                          const nlohmann::json& args,
                                                                          std::string_view key);

}  // namespace solvane::commands
