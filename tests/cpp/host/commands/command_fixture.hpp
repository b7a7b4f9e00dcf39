// A command handler working in a temporary root, with its own resource
// folder, fake tools on the children's PATH and a settable clock.
#pragma once

#include <gtest/gtest.h>

#include "host/commands/context.hpp"
#include "host/commands/dispatch.hpp"
#include "test_support.hpp"

namespace solvane::testing {

class CommandTest : public ::testing::Test {
protected:
    CommandTest();

    // Calls the command through the real dispatch.
    std::optional<shell::CommandResult> call(std::string_view name,
                                             const nlohmann::json& args = nlohmann::json::object());
    // The result of a call that must be handled.
    shell::CommandResult run(std::string_view name, const nlohmann::json& args = nlohmann::json::object());

    // Marks the current or legacy helper as installed in the root.
    void install_current();
    void install_legacy();

    fs::path in_root(std::string_view absolute) const { return ctx.at(absolute); }

    TempDir tmp{"solvane-cmd"};
    fs::path fakes = tmp / "fakes";       // fake tools, first on the children's PATH
    fs::path recorded = tmp / "records";  // where the fakes record their calls
    fs::path resources = tmp / "resources";
    commands::Context ctx;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

}  // namespace solvane::testing
