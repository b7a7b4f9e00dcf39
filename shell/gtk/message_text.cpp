/*
 * Repairs surrogate escapes in the raw JSON text first and parses second, so that the parser does
 * not meet an unpaired one. The repair is one left-to-right pass that tracks whether it is inside
 * a string literal and consumes each backslash escape whole. parse_message then returns either the
 * value or the reason for refusing it.
 */
#include "message_text.hpp"

#include <cctype>
#include <optional>

namespace shell::gtk {

namespace {

// The code unit of a "\uXXXX" escape starting at `at`, if there is one.
std::optional<unsigned> escape_at(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(
                               std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return unit;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!in_string) {
            in_string = c == '"';
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            in_string = false;
            out += c;
            ++i;
        } else if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            ++i;
        } else if (auto unit = escape_at(text, i)) {
            if (is_high(*unit)) {
                if (auto next = escape_at(text, i + 6); next && is_low(*next)) {
                    out.append(text.substr(i, 12));  // a proper pair
                    i += 12;
                    continue;
                }
                out += "\\ufffd";
            } else if (is_low(*unit)) {
                out += "\\ufffd";
            } else {
                out.append(text.substr(i, 6));
            }
            i += 6;
        } else {
            out.append(text.substr(i, 2));  // \" \\ \n and the like
            i += 2;
        }
    }
    return out;
}

std::expected<nlohmann::json, std::string> parse_message(std::string_view text) {
    using nlohmann::json;
    bool too_deep = false;
    // depth counts the containers around the one starting; a value nested
    // too deeply is discarded rather than built, and the message refused.
    auto bound = [&](int depth, json::parse_event_t event, json&) {
        // The outermost container starts at depth 0, so 64 levels pass and the 65th is refused.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxMessageNesting) {
            too_deep = true;
            return false;
        }
        return true;
    };
    const std::string clean = replace_lone_surrogates(text);
    json parsed = json::parse(clean, bound, /*allow_exceptions=*/false);
    // Tested first because discarding an inner container can still leave a valid outer value.
    if (too_deep) return std::unexpected("nested deeper than " + std::to_string(kMaxMessageNesting) + " levels");
    if (parsed.is_discarded()) return std::unexpected("not JSON");
    return parsed;
}

}  // namespace shell::gtk
