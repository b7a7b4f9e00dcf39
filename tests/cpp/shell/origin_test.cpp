/*
 * Checks by literal strings which addresses pass as the app's own, and how its entry address and
 * script pattern are spelt.
 */
#include "origin.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(Origin, OnlyTheAppsOwnOriginCounts) {
    // After localhost may come the end, a slash or a query; a further dot or a port makes it
    // another origin.
    const std::pair<const char*, bool> cases[] = {
        {"solvane://localhost", true},
        {"solvane://localhost/", true},
        {"solvane://localhost/index.html", true},
        {"solvane://localhost/a/b.css?x=1#y", true},
        {"solvane://localhost?x", true},
        {"solvane://localhost.example.com/", false},
        {"solvane://localhost:8080/", false},
        {"solvane://otherhost/", false},
        {"https://localhost/", false},
        {"http://solvane://localhost/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_uri(uri), expected) << uri;
}

TEST(Origin, EntryAddressAndScriptPatternUseTheOrigin) {
    EXPECT_EQ(entry_uri("index.html"), "solvane://localhost/index.html");
    // A leading slash is not doubled, so both spellings give one address.
    EXPECT_EQ(entry_uri("/index.html"), "solvane://localhost/index.html");
    EXPECT_EQ(app_uri_pattern(), "solvane://localhost/*");
}

}  // namespace
}  // namespace shell::gtk
