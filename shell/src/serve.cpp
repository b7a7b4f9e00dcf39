// Serving the embedded page files: request path to table entry, Brotli
// decoding, content type and, for HTML, the completed policy.
#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "shell/serve.hpp"

namespace shell {
namespace {

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A malformed or cut-off escape
// such as "%zz" or "%4" is kept literally.
std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits; the loop's own increment steps past the percent sign.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Linear search for an exact key. The pointer refers into the table itself, and null means no
// match.
const EmbeddedFile* find(const EmbeddedAssets& assets, std::string_view key) {
    const auto it = std::ranges::find(assets.files, key, &EmbeddedFile::key);
    return it == assets.files.end() ? nullptr : &*it;
}

// Decodes through a fixed 16 KiB buffer, since the decoded size is not known beforehand; the loop
// repeats only while the decoder has more output to deliver.
std::string decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) throw std::runtime_error("cannot create a Brotli decoder");
    std::string out;
    std::array<std::uint8_t, 16384> chunk{};
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    for (;;) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        const auto result =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Appends before checking the result, because the call that reports success may also
        // deliver the last bytes.
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
        // The whole input was offered from the start, so a request for more means the data is cut
        // short.
        if (result == BROTLI_DECODER_RESULT_ERROR || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            throw std::runtime_error("embedded page file is not valid Brotli data");
    }
}

}  // namespace

std::string content_type_for(std::string_view key) {
    const auto dot = key.rfind('.');
    // A key without a dot gets an empty extension and falls through to the generic binary type;
    // the comparisons are case-sensitive.
    const auto ext = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "css") return "text/css";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "json") return "application/json";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "ico") return "image/x-icon";
    if (ext == "woff2") return "font/woff2";
    return "application/octet-stream";
}

// For example, "/about/" is trimmed to "about" and tried as "/about", "/about.html" and
// "/about/index.html". Trimming comes before decoding, so an encoded slash at the end is kept.
std::string resolve_key(const EmbeddedAssets& assets, std::string_view request_path) {
    if (request_path.starts_with('/')) request_path.remove_prefix(1);
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.empty()) path = "index.html";
    const std::string key = "/" + path;
    for (const auto& candidate : {key, key + ".html", key + "/index.html"})
        if (find(assets, candidate)) return candidate;
    // Returned without a lookup, so serve still has to check that the entry exists.
    return "/index.html";
}

Response serve(std::string_view configured_csp, const EmbeddedAssets& assets, std::string_view request_path) {
    Response response;
    response.key = resolve_key(assets, request_path);
    const EmbeddedFile* file = find(assets, response.key);
    if (!file) throw std::runtime_error("the embedded table has no entry document");
    response.body = decompress(file->brotli);
    response.content_type = content_type_for(response.key);
    // Must follow decompression: complete_policy replaces nonce placeholders in the body in place,
    // and the policy it returns names those same nonces.
    if (response.content_type == "text/html")
        response.csp = complete_policy(configured_csp, assets, response.key, response.body);
    return response;
}

}  // namespace shell
