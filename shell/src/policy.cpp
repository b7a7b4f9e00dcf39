// Completing the configured content security policy for one HTML response.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "shell/serve.hpp"

namespace shell {
namespace {

using Directive = std::pair<std::string, std::vector<std::string>>;

// Placeholders a document may carry to ask for a fresh nonce per response.
constexpr std::string_view kScriptNoncePlaceholder = "{{SHELL_SCRIPT_NONCE}}";
constexpr std::string_view kStyleNoncePlaceholder = "{{SHELL_STYLE_NONCE}}";

std::vector<Directive> parse(std::string_view policy) {
    std::vector<Directive> directives;
    std::istringstream in{std::string(policy)};
    std::string part;
    while (std::getline(in, part, ';')) {
        std::istringstream words(part);
        Directive directive;
        if (!(words >> directive.first)) continue;
        for (std::string source; words >> source;) directive.second.push_back(source);
        directives.push_back(std::move(directive));
    }
    return directives;
}

std::vector<std::string>& sources_of(std::vector<Directive>& directives, std::string_view name) {
    for (auto& [directive, sources] : directives)
        if (directive == name) return sources;
    directives.emplace_back(std::string(name), std::vector<std::string>{});
    return directives.back().second;
}

// Nothing when the random generator fails: a predictable nonce would let any
// script in, so the document then gets none and its nonce scripts stay off.
std::optional<std::string> fresh_nonce() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    std::array<unsigned char, 32> text{};
    const int length = EVP_EncodeBlock(text.data(), bytes.data(), static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

// Replaces every placeholder occurrence with one nonce; true when any was found.
bool fill_nonce(std::string& html, std::string_view placeholder, const std::string& nonce) {
    bool found = false;
    for (auto at = html.find(placeholder); at != std::string::npos; at = html.find(placeholder, at)) {
        html.replace(at, placeholder.size(), nonce);
        at += nonce.size();
        found = true;
    }
    return found;
}

// Adds sources to a directive; a directive is only created for something to
// add, since an empty one would forbid everything of its kind.
void append(std::vector<Directive>& directives, std::string_view name, const std::vector<std::string>& from) {
    if (from.empty()) return;
    auto& to = sources_of(directives, name);
    to.insert(to.end(), from.begin(), from.end());
}

template <class Map>
const std::vector<std::string>& entry(const Map& map, const std::string& key) {
    static const std::vector<std::string> none;
    const auto it = map.find(key);
    return it == map.end() ? none : it->second;
}

}  // namespace

std::string complete_policy(std::string_view configured, const EmbeddedAssets& assets, const std::string& html_key,
                            std::string& html) {
    auto directives = parse(configured);
    append(directives, "script-src", assets.script_digests);
    append(directives, "style-src", entry(assets.inline_style_digests, html_key));
    append(directives, "script-src", entry(assets.inline_script_digests, html_key));

    for (const auto& [placeholder, directive] :
         {std::pair{kScriptNoncePlaceholder, "script-src"}, std::pair{kStyleNoncePlaceholder, "style-src"}}) {
        const auto nonce = fresh_nonce();
        if (fill_nonce(html, placeholder, nonce.value_or("")) && nonce)
            sources_of(directives, directive).push_back("'nonce-" + *nonce + "'");
    }

    std::string text;
    for (const auto& [name, sources] : directives) {
        if (!text.empty()) text += "; ";
        text += name;
        for (const auto& source : sources) text += " " + source;
    }
    return text;
}

}  // namespace shell
