// The per-window permission check.
#include <gtest/gtest.h>

#include "shell/permissions.hpp"

namespace {

TEST(Permissions, GrantsOnlyListedOperationsOfTheAskingWindow) {
    shell::AppConfig config;
    // Each window lists an operation the other lacks, so a lookup that ignored the label would
    // wrongly grant "window:set-title" to "main".
    config.permissions = {{"main", {"window:close", "window:start-dragging"}}, {"other", {"window:set-title"}}};
    EXPECT_TRUE(shell::is_permitted(config, "main", "window:close"));
    EXPECT_TRUE(shell::is_permitted(config, "main", "window:start-dragging"));
    EXPECT_FALSE(shell::is_permitted(config, "main", "window:set-title"));  // granted elsewhere only
    EXPECT_FALSE(shell::is_permitted(config, "Main", "window:close"));      // labels are exact
    EXPECT_FALSE(shell::is_permitted(config, "ghost", "window:close"));
    // The trailing space makes this a different operation: names are compared whole, without
    // trimming.
    EXPECT_FALSE(shell::is_permitted(config, "main", "window:close "));
}

TEST(Permissions, RefusalNamesTheOperationAndTheWindow) {
    const auto text = shell::refusal_text("main", "window:set-title");
    // Only the two names are looked for, so the wording around them may change.
    EXPECT_NE(text.find("window:set-title"), std::string::npos);
    EXPECT_NE(text.find("main"), std::string::npos);
}

}  // namespace
