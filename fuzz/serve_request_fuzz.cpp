// The page server's request paths, against the program's own page table and
// a small table with nested entries, odd names and nonce placeholders.
//
// Input: the request path, as the web view hands it over.
#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/config.hpp"
#include "fuzz_check.hpp"
#include "shell/serve.hpp"

namespace solvane::page {
shell::EmbeddedAssets embedded_assets();
}
namespace fuzz_fixture {
shell::EmbeddedAssets embedded_assets();
}

namespace {

constexpr std::string_view kScriptPlaceholder = "{{SHELL_SCRIPT_NONCE}}";
constexpr std::string_view kStylePlaceholder = "{{SHELL_STYLE_NONCE}}";

std::string brotli_decoded(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    std::string out;
    std::array<std::uint8_t, 16384> chunk{};
    std::size_t in_left = compressed.size();
    const std::uint8_t* in = compressed.data();
    // The whole input is handed over at the start, so a decoder asking for more means a truncated
    // asset, which aborts just as a corrupt one does. Each round offers the full chunk again and
    // appends only the part just filled: with 384 of 16384 bytes left over, 16000 are added.
    for (;;) {
        std::size_t out_left = chunk.size();
        std::uint8_t* next = chunk.data();
        const auto result = BrotliDecoderDecompressStream(state.get(), &in_left, &in, &out_left, &next, nullptr);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - out_left);
        FUZZ_CHECK(result != BROTLI_DECODER_RESULT_ERROR && result != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    }
}

struct Table {
    shell::EmbeddedAssets assets;
    std::map<std::string, std::string, std::less<>> plain;  // each key's uncompressed bytes
};

// Decoding every asset up front gives check() expected bodies that did not pass through serve().
Table table_of(shell::EmbeddedAssets assets) {
    Table table{std::move(assets), {}};
    for (const auto& file : table.assets.files) table.plain[file.key] = brotli_decoded(file.brotli);
    return table;
}

// The nonce source the policy gives a directive, if any.
std::optional<std::string> nonce_in(std::string_view policy, std::string_view directive) {
    // The trailing space keeps script-src from matching a longer name such as script-src-elem. The
    // sources end at the next semicolon, so another directive's nonce is not picked up: in
    // "script-src 'self'; style-src 'nonce-ab'" script-src yields nullopt and style-src yields
    // "ab".
    const auto start = policy.find(std::string(directive) + " ");
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = policy.find(';', start);
    const auto sources = policy.substr(start, end == std::string_view::npos ? end : end - start);
    const auto at = sources.find("'nonce-");
    if (at == std::string_view::npos) return std::nullopt;
    const auto value = sources.substr(at + 7);
    return std::string(value.substr(0, value.find('\'')));
}

std::string replaced(std::string text, std::string_view placeholder, const std::optional<std::string>& nonce) {
    if (!nonce) return text;
    // The search resumes behind the inserted nonce, so inserted text is not scanned again and the
    // loop ends even if a nonce contained the placeholder.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + nonce->size()))
        text.replace(at, placeholder.size(), *nonce);
    return text;
}

void check(const Table& table, const std::string& policy, std::string_view path) {
    const shell::Response response = shell::serve(policy, table.assets, path);
    // The key that serve() reports, not the request path, selects the expected bytes. Whatever the
    // path holds, that key must therefore exist in the table.
    const auto entry = table.plain.find(response.key);
    FUZZ_CHECK(entry != table.plain.end());
    FUZZ_CHECK(response.content_type == shell::content_type_for(response.key));
    FUZZ_CHECK(response.csp.has_value() == (response.content_type == "text/html"));
    // A request that names a key exactly is served that key.
    if (path.starts_with('/') && table.plain.contains(path) && path.find('%') == std::string_view::npos &&
        !path.ends_with('/'))
        FUZZ_CHECK(response.key == path);
    // Without a policy there is no nonce to fill in, so the body must match the asset byte for
    // byte, placeholders included.
    if (!response.csp) {
        FUZZ_CHECK(response.body == entry->second);
        return;
    }
    for (const auto& digest : table.assets.script_digests) FUZZ_CHECK(response.csp->find(digest) != std::string::npos);
    // The nonces are read back from the response's own policy, which lets the expected body be
    // rebuilt without knowing them beforehand. A directive must carry one exactly when the stored
    // page has its placeholder.
    const auto script_nonce = nonce_in(*response.csp, "script-src");
    const auto style_nonce = nonce_in(*response.csp, "style-src");
    FUZZ_CHECK(script_nonce.has_value() == (entry->second.find(kScriptPlaceholder) != std::string::npos));
    FUZZ_CHECK(style_nonce.has_value() == (entry->second.find(kStylePlaceholder) != std::string::npos));
    FUZZ_CHECK(response.body ==
               replaced(replaced(entry->second, kScriptPlaceholder, script_nonce), kStylePlaceholder, style_nonce));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // These are built on the first input and kept, so the assets are decompressed once per
    // process.
    static const std::string policy = solvane::app_config().csp;
    static const Table page = table_of(solvane::page::embedded_assets());
    static const Table fixture = table_of(fuzz_fixture::embedded_assets());
    // The view covers the raw input without a copy; it can be empty or hold zero bytes, and it has
    // no terminator.
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    check(page, policy, path);
    check(fixture, policy, path);
    return 0;
}
