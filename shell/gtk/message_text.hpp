// Turning the page's message text into JSON safely: a bound on how deeply
// arrays and objects may nest (the parser is iterative, but copying, dumping
// and comparing values recurse), and lone UTF-16 surrogates, which
// JSON.stringify writes as \uD800-style escapes for strings the page built
// by cutting text between the two halves of a character, taken as U+FFFD,
// the way the browser itself turns such a string into text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell::gtk {

inline constexpr int kMaxMessageNesting = 64;

// The parsed message, or a description of why it is not one.
std::expected<nlohmann::json, std::string> parse_message(std::string_view text);

// `text` (JSON) with every \u escape of an unpaired surrogate replaced by
// \ufffd; everything else byte for byte.
std::string replace_lone_surrogates(std::string_view text);

}  // namespace shell::gtk
