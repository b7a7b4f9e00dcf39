/*
 * Fetches single values from a call's JSON arguments and checks type and range before anything is
 * narrowed. Both integer readers go through read_unsigned with their own maximum and type name, so
 * they refuse the same things in the same words. Failures come back as text naming the command and
 * the key.
 */
#include "host/commands/arguments.hpp"

#include <limits>

#include "shell/command.hpp"

namespace solvane::commands {

namespace {

const nlohmann::json* find(const nlohmann::json& args, std::string_view key) {
    // Arguments that are not an object read as having no keys: a required key is then reported
    // missing, and an optional one has no value.
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

// Only whole, non-negative JSON numbers within the type's range: a text, a
// fraction (even 720.0), a negative number or a larger one is refused.
std::expected<std::uint64_t, std::string> read_unsigned(std::string_view command, const nlohmann::json& args,
                                                        std::string_view key, std::uint64_t max,
                                                        std::string_view type) {
    const auto* value = find(args, key);
    if (!value) return std::unexpected(shell::argument_error(command, key, "missing required key " + std::string(key)));
    // Dereferences value, so it may be called only after the missing-key check above.
    auto wrong = [&] {
        return std::unexpected(
            shell::argument_error(command, key, "expected " + std::string(type) + ", got " + value->dump()));
    };
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        // With the 8-bit maximum of 255, 255 passes and 256 is refused here, so the callers' casts
        // cannot cut anything off.
        if (n > max) return wrong();
        return n;
    }
    // The JSON parser stores non-negative integers as unsigned, but a value built in code from a
    // signed integer arrives here even when it is positive.
    if (value->is_number_integer()) {
        auto n = value->get<std::int64_t>();
        // The sign is tested before the cast, which would turn -1 into the largest 64-bit value.
        if (n < 0 || static_cast<std::uint64_t>(n) > max) return wrong();
        return static_cast<std::uint64_t>(n);
    }
    return wrong();
}

}  // namespace

std::expected<std::uint32_t, std::string> read_u32(std::string_view command, const nlohmann::json& args,
                                                   std::string_view key) {
    auto n = read_unsigned(command, args, key, std::numeric_limits<std::uint32_t>::max(), "an unsigned 32-bit integer");
    if (!n) return std::unexpected(n.error());
    return static_cast<std::uint32_t>(*n);
}

std::expected<std::uint8_t, std::string> read_u8(std::string_view command, const nlohmann::json& args,
                                                 std::string_view key) {
    auto n = read_unsigned(command, args, key, std::numeric_limits<std::uint8_t>::max(), "an unsigned 8-bit integer");
    if (!n) return std::unexpected(n.error());
    return static_cast<std::uint8_t>(*n);
}

std::expected<std::optional<std::string>, std::string> read_optional_text(std::string_view command,
                                                                          const nlohmann::json& args,
                                                                          std::string_view key) {
    const auto* value = find(args, key);
    // Absent and null give an empty optional inside a successful result; an empty string is kept
    // as a value.
    if (!value || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string())
        return std::unexpected(shell::argument_error(command, key, "expected a string or null, got " + value->dump()));
    return std::optional<std::string>{value->get<std::string>()};
}

}  // namespace solvane::commands
