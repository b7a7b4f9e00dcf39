// Serving the embedded page files on the private scheme. Display-free, so
// it is tested without a web view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace shell {

struct Response {
    std::string key;                 // the table entry that was served
    std::string content_type;        // "text/html", "text/css", "text/javascript", ...
    std::string body;                // decompressed bytes
    std::optional<std::string> csp;  // only on HTML responses
};

// The host of the private URL scheme (AppConfig::scheme):
// <scheme>://localhost/<path>.
inline constexpr std::string_view kHost = "localhost";

std::string content_type_for(std::string_view key);

// Resolves a request path to a table key: drop one trailing "/", percent-
// decode, "" means "index.html"; then "/"+path, +".html", +"/index.html",
// and finally "/index.html".
std::string resolve_key(const EmbeddedAssets& assets, std::string_view request_path);

// Adds the script digests (and the document's inline digests) to the
// configured policy, and fills in nonces for placeholders in `html`.
std::string complete_policy(std::string_view configured, const EmbeddedAssets& assets, const std::string& html_key,
                            std::string& html);

// The whole request algorithm. The entry document always exists.
Response serve(std::string_view configured_csp, const EmbeddedAssets& assets, std::string_view request_path);

}  // namespace shell
