// The operations the clock's page may ask of the shell.
#include <gtest/gtest.h>

#include <map>

#include "host/config.hpp"
#include "host/permissions.hpp"
#include "shell/permissions.hpp"

namespace {

// Pins the grants by total and by area: 7 + 4 + 5 + 22 + 8 + 1 + 11 + 4 + 29 = 91. Granting or
// withdrawing an operation means changing both figures here.
TEST(MainWindowPermissions, HoldNinetyOneOperationsInNineAreas) {
    const auto granted = solvane::main_window_permissions();
    EXPECT_EQ(granted.size(), 91u);
    std::map<std::string, int> per_area;
    // The area is the text before the first colon, so "window:close" counts towards "window".
    for (const auto& operation : granted) ++per_area[operation.substr(0, operation.find(':'))];
    EXPECT_EQ(per_area, (std::map<std::string, int>{{"app", 7},
                                                    {"event", 4},
                                                    {"image", 5},
                                                    {"menu", 22},
                                                    {"path", 8},
                                                    {"resources", 1},
                                                    {"tray", 11},
                                                    {"webview", 4},
                                                    {"window", 29}}));
}

TEST(MainWindowPermissions, GrantWhatTheFramelessClockNeedsAndNothingThatReshapesIt) {
    const auto config = solvane::app_config();
    // The window has no decorations of its own, so the page must be able to close, minimise and
    // drag it.
    for (const char* granted : {"window:close", "window:start-dragging", "window:minimize", "window:title"})
        EXPECT_TRUE(shell::is_permitted(config, "main", granted)) << granted;
    for (const char* refused : {"window:set-title", "window:set-size", "window:set-position", "window:set-decorations",
                                "window:hide", "opener:open-url"})
        EXPECT_FALSE(shell::is_permitted(config, "main", refused)) << refused;
    // Grants belong to a window label: an operation that "main" may use is refused to a label that
    // is not configured.
    EXPECT_FALSE(shell::is_permitted(config, "other", "window:close"));
}

}  // namespace
