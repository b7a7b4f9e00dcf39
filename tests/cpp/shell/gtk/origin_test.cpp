/*
 * Checks that addresses are told apart by the app's own origin, a configurable scheme with the
 * host localhost, and that the entry address and the script pattern are built from that same
 * origin.
 */
#include "origin.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(Origin, OnlyTheAppsOwnOriginCounts) {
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
    for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_uri("solvane", uri), expected) << uri;
}

TEST(Origin, TheConfiguredSchemeDecides) {
    EXPECT_TRUE(is_app_uri("clockwork", "clockwork://localhost/index.html"));
    EXPECT_FALSE(is_app_uri("clockwork", "solvane://localhost/index.html"));
    EXPECT_FALSE(is_app_uri("solvane", "clockwork://localhost/index.html"));
    // One scheme is not the beginning of a longer one.
    EXPECT_FALSE(is_app_uri("clock", "clockwork://localhost/"));
}

TEST(Origin, EntryAddressAndScriptPatternUseTheOrigin) {
    // A leading slash in the entry path is optional and is not doubled in the address.
    EXPECT_EQ(entry_uri("solvane", "index.html"), "solvane://localhost/index.html");
    EXPECT_EQ(entry_uri("solvane", "/index.html"), "solvane://localhost/index.html");
    EXPECT_EQ(app_uri_pattern("solvane"), "solvane://localhost/*");
    EXPECT_EQ(entry_uri("clockwork", "a/b.html"), "clockwork://localhost/a/b.html");
    EXPECT_EQ(app_uri_pattern("clockwork"), "clockwork://localhost/*");
}

}  // namespace
}  // namespace shell::gtk
