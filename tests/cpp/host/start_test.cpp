// What the start function registers with the shell, and in which order.
#include <gtest/gtest.h>

#include "host/components.hpp"

namespace {

TEST(StartUp, RegistersMenuLinkOpenerCommandsAndSetupInOrder) {
    shell::Builder builder;
    solvane::register_components(builder);
    EXPECT_EQ(builder.registrations(), (std::vector<std::string>{"menu", "plugin:opener", "invoke", "setup"}));
    ASSERT_TRUE(builder.setup_hook());
    EXPECT_TRUE(builder.setup_hook()().has_value());
    // An unknown name is left to the shell's not-found error.
    EXPECT_FALSE(builder.command_handler()("Wake_screen", nlohmann::json::object()).has_value());
}

}  // namespace
