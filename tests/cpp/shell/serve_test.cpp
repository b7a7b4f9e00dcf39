// Request resolution and serving of the embedded table.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "shell/serve.hpp"

namespace {

// One case: the request path as it arrives, still percent-encoded, and the table key it must lead
// to.
struct Resolution {
    const char* request;
    const char* key;
};

class Resolve : public testing::TestWithParam<Resolution> {};

// Runs once for each pair in the list below; the request is printed on failure, since the
// generated test names do not show it.
TEST_P(Resolve, FindsTheEntry) {
    const auto assets = core_fixture::embedded_assets();
    EXPECT_EQ(shell::resolve_key(assets, GetParam().request), GetParam().key) << GetParam().request;
}

// Fallbacks can combine: "/docs/" loses its slash, has no entry as "/docs", and is found as
// "/docs/index.html". "/main.js//" loses one slash, and the remaining "/main.js/" matches nothing,
// so the entry document answers.
INSTANTIATE_TEST_SUITE_P(Paths, Resolve,
                         testing::Values(Resolution{"", "/index.html"}, Resolution{"/", "/index.html"},
                                         Resolution{"/index.html", "/index.html"}, Resolution{"/main.js", "/main.js"},
                                         Resolution{"/main.js/", "/main.js"},      // one trailing slash dropped
                                         Resolution{"/a%20b.css", "/a b.css"},     // percent-decoded
                                         Resolution{"/about", "/about.html"},      // ".html" fallback
                                         Resolution{"/docs", "/docs/index.html"},  // "/index.html" fallback
                                         Resolution{"/docs/", "/docs/index.html"},
                                         Resolution{"/nothing/here.png", "/index.html"},  // unknown: the entry document
                                         Resolution{"/%zz", "/index.html"},          // a broken escape stays literal
                                         Resolution{"/main.js//", "/index.html"}));  // only one slash is dropped

TEST(Serve, ServesDecompressedBytesWithTheirContentType) {
    const auto assets = core_fixture::embedded_assets();
    // The request and the file name differ on purpose in two cases: "/a%20b.css" must give the
    // bytes of "a b.css", and "/about" those of about.html with the HTML type, so the type has to
    // follow the entry found and not the request.
    for (const auto& [path, file, type] :
         {std::tuple{"/main.js", "main.js", "text/javascript"}, std::tuple{"/a%20b.css", "a b.css", "text/css"},
          std::tuple{"/about", "about.html", "text/html"}}) {
        const auto response = shell::serve("default-src 'self'", assets, path);
        EXPECT_EQ(response.body, file_on_disk(file)) << path;
        EXPECT_EQ(response.content_type, type) << path;
    }
}

TEST(Serve, OnlyHtmlCarriesThePolicy) {
    const auto assets = core_fixture::embedded_assets();
    // "/" has no extension itself; it counts as HTML because it resolves to /index.html. For other
    // types the policy is absent, not merely empty.
    EXPECT_TRUE(shell::serve("default-src 'self'", assets, "/").csp.has_value());
    EXPECT_FALSE(shell::serve("default-src 'self'", assets, "/main.js").csp.has_value());
    EXPECT_FALSE(shell::serve("default-src 'self'", assets, "/a%20b.css").csp.has_value());
}

TEST(ContentType, ByExtension) {
    EXPECT_EQ(shell::content_type_for("/index.html"), "text/html");
    EXPECT_EQ(shell::content_type_for("/styles.css"), "text/css");
    EXPECT_EQ(shell::content_type_for("/app.js"), "text/javascript");
    // A name without an extension falls back to plain bytes.
    EXPECT_EQ(shell::content_type_for("/LICENSE"), "application/octet-stream");
}

}  // namespace
