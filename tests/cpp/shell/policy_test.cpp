// Completing the content security policy for HTML responses.
#include <gtest/gtest.h>

#include <regex>

#include "fixture.hpp"
#include "shell/serve.hpp"
#include "support/csp_digest.hpp"

namespace {

TEST(Policy, AddsScriptAndInlineDigestsToTheirDirectives) {
    const auto assets = core_fixture::embedded_assets();
    // Digests go after the sources a directive already has, in the order linked script, then
    // inline script, and default-src stays as it was. The comparison is on the whole text, so
    // order and spacing count too.
    const auto response =
        shell::serve("default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self'", assets, "/");
    const std::string inline_script = sha256_source("var inline = 1;");
    const std::string inline_style = sha256_source("p{color:red}");
    EXPECT_EQ(*response.csp, "default-src 'self'; script-src 'self' 'unsafe-inline' " +
                                 sha256_source(file_on_disk("main.js")) + " " + inline_script + "; style-src 'self' " +
                                 inline_style);
}

TEST(Policy, AddsAMissingDirectiveAtTheEnd) {
    const auto assets = core_fixture::embedded_assets();
    const auto response = shell::serve("img-src data:", assets, "/about.html");
    // The new script-src holds only the digest, with no 'self' added, and no empty style-src
    // appears.
    EXPECT_EQ(*response.csp, "img-src data:; script-src " + sha256_source(file_on_disk("main.js")));
}

TEST(Policy, FillsNoncePlaceholdersWithOneFreshNoncePerResponse) {
    const auto assets = core_fixture::embedded_assets();
    const auto first = shell::serve("script-src 'self'", assets, "/docs/");
    const auto second = shell::serve("script-src 'self'", assets, "/docs/");

    const std::regex nonce_source("'nonce-([A-Za-z0-9+/=]+)'");
    std::smatch match;
    // Stops the test here on failure, because the checks below need the captured group: the bare
    // nonce without its quotes and prefix.
    ASSERT_TRUE(std::regex_search(*first.csp, match, nonce_source)) << *first.csp;
    const std::string nonce = match[1];
    EXPECT_EQ(first.body.find("{{SHELL_SCRIPT_NONCE}}"), std::string::npos);
    // Both script tags must carry the very nonce announced in the policy.
    EXPECT_NE(first.body.find("nonce=\"" + nonce + "\">1<"), std::string::npos);
    EXPECT_NE(first.body.find("nonce=\"" + nonce + "\">2<"), std::string::npos);
    EXPECT_EQ(first.csp->find("style-src 'nonce-"), std::string::npos);  // no style placeholder
    EXPECT_EQ(second.csp->find(nonce), std::string::npos);
}

TEST(Policy, ParsesLooseSpacingAndWritesItBackNormalised) {
    shell::EmbeddedAssets none;
    std::string html = "<p>plain</p>";
    // With no assets and no script or style in the page there is nothing to add, so the result
    // shows parsing alone: runs of blanks shrink to one, the empty directive between ";;" vanishes
    // and no separator is left at the end.
    EXPECT_EQ(shell::complete_policy("  default-src   'self' ;;img-src data: ", none, "/index.html", html),
              "default-src 'self'; img-src data:");
}

}  // namespace
