// The page files compiled into the executable and the policy they are served under.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "host/config.hpp"
#include "shell/serve.hpp"
#include "support/csp_digest.hpp"
#include "test_support.hpp"

namespace solvane::page {
// Declared by hand, so name and return type must be kept in step with the definition that is
// linked in.
shell::EmbeddedAssets embedded_assets();
}

namespace {

// Reads the page file from PAGE_DIR at run time. Expected contents and digests are taken from
// here, so editing a page file needs no change in the tests, while an executable holding older
// contents fails them.
std::string page_file(const std::string& name) {
    return solvane::testing::read_file(std::string(PAGE_DIR) + "/" + name);
}

// Returns the bytes as they are stored, still Brotli-compressed; a key that is not in the table
// gives an empty string.
std::string stored_bytes(const shell::EmbeddedAssets& assets, const std::string& key) {
    for (const auto& file : assets.files)
        if (file.key == key) return {file.brotli.begin(), file.brotli.end()};
    return {};
}

TEST(EmbeddedPage, HoldsThePageAndItsTypefaceAndServesThemUncompressed) {
    const auto assets = solvane::page::embedded_assets();
    std::vector<std::string> keys;
    for (const auto& file : assets.files) keys.push_back(file.key);
    // Sorted because the order of the table is not what is being checked. The comparison is for
    // the exact set, so a file added to the page must be added here too.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "/alarm-manager.js", "/app.js", "/audio-player.js", "/fonts/orbitron-latin-400-normal.woff2",
                        "/fonts/orbitron-latin-700-normal.woff2", "/index.html", "/storage.js", "/styles.css"}));

    const auto policy = solvane::app_config().csp;
    for (const auto& [request, file, type] :
         {std::tuple{"/", "index.html", "text/html"}, std::tuple{"/styles.css", "styles.css", "text/css"},
          std::tuple{"/storage.js", "storage.js", "text/javascript"},
          std::tuple{"/audio-player.js", "audio-player.js", "text/javascript"},
          std::tuple{"/alarm-manager.js", "alarm-manager.js", "text/javascript"},
          std::tuple{"/app.js", "app.js", "text/javascript"},
          std::tuple{"/fonts/orbitron-latin-700-normal.woff2", "fonts/orbitron-latin-700-normal.woff2",
                     "font/woff2"}}) {
        const auto response = shell::serve(policy, assets, request);
        EXPECT_EQ(response.body, page_file(file)) << request;
        EXPECT_EQ(response.content_type, type) << request;
        // The policy goes out with the HTML document only; scripts, styles and fonts are served
        // without one.
        EXPECT_EQ(response.csp.has_value(), std::string(type) == "text/html") << request;
        // Looked up by the key in the response and not by the request, since "/" is answered from
        // "/index.html" and is no key itself.
        EXPECT_NE(stored_bytes(assets, response.key), response.body) << "stored compressed: " << request;
    }
}

TEST(EmbeddedPage, EntryDocumentCarriesTheCompletedPolicy) {
    const auto assets = solvane::page::embedded_assets();
    const auto response = shell::serve(solvane::app_config().csp, assets, "");
    // The policy is compared as one string, so the digests must stand in this order:
    // alarm-manager, audio-player, app, storage.
    const std::string digests = sha256_source(page_file("alarm-manager.js")) + " " +
                                sha256_source(page_file("audio-player.js")) + " " + sha256_source(page_file("app.js")) +
                                " " + sha256_source(page_file("storage.js"));
    EXPECT_EQ(*response.csp, "default-src 'self'; script-src 'self' 'unsafe-inline' " + digests +
                                 "; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' data:; "
                                 "media-src 'self'");
    // The entry document has no inline script or style of its own.
    EXPECT_TRUE(assets.inline_script_digests.at("/index.html").empty());
    EXPECT_TRUE(assets.inline_style_digests.at("/index.html").empty());
}

// Every address the document and the style sheet name is an entry of the
// table: nothing the page needs lies outside the executable.
TEST(EmbeddedPage, EveryAddressThePageNamesIsInTheTable) {
    const auto assets = solvane::page::embedded_assets();
    const auto has_key = [&](const std::string& key) {
        return std::ranges::any_of(assets.files, [&](const auto& file) { return file.key == key; });
    };
    std::vector<std::string> named;
    const std::regex html_ref(R"re(\b(?:href|src)="([^"]+)")re");
    const auto html = page_file("index.html");
    for (std::sregex_iterator it(html.begin(), html.end(), html_ref), end; it != end; ++it) named.push_back((*it)[1]);
    // The quotes around the address are optional, and the captured group leaves them out.
    const std::regex css_url(R"re(url\(\s*"?([^")]+)"?\s*\))re");
    const auto css = page_file("styles.css");
    for (std::sregex_iterator it(css.begin(), css.end(), css_url), end; it != end; ++it) named.push_back((*it)[1]);
    // Guards against a pattern that no longer matches: with nothing collected, the loop below
    // would pass without checking anything.
    ASSERT_GE(named.size(), 7u);
    for (const auto& address : named) {
        // A data: address carries its content within itself, so it needs no entry.
        if (address.starts_with("data:")) continue;
        // Keys begin with a slash and the page's addresses do not: "app.js" is looked up as
        // "/app.js".
        EXPECT_TRUE(has_key("/" + address)) << address;
    }
}

}  // namespace
