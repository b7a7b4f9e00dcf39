// The standard menu bar model.
#include <gtest/gtest.h>

#include "shell/menu.hpp"

namespace {

using shell::StandardAction;

// Flattens a submenu to one string per item, so that order and separators can be compared in one
// step: "-" for a separator, the text for an action and "submenu" for the remaining kind, whose
// contents are not descended into.
std::vector<std::string> describe(const shell::Submenu& submenu) {
    std::vector<std::string> out;
    for (const auto& item : submenu.items) {
        if (std::holds_alternative<shell::Separator>(item))
            out.emplace_back("-");
        else if (const auto* action = std::get_if<shell::ActionItem>(&item))
            out.push_back(action->text);
        else
            out.emplace_back("submenu");
    }
    return out;
}

TEST(DefaultMenu, HasTheSixStandardSubmenusInOrder) {
    const auto menu = shell::default_menu("Clock");
    ASSERT_EQ(menu.items.size(), 6u);
    std::vector<std::string> titles;
    // std::get throws if a top-level item is not a submenu, which fails the test.
    for (const auto& item : menu.items) titles.push_back(std::get<shell::Submenu>(item).title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Clock", "File", "Edit", "View", "Window", "Help"}));

    using V = std::vector<std::string>;
    // The app's name appears in the first title and in the About, Hide and Quit texts.
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu.items[0])),
              (V{"About Clock", "-", "Services", "-", "Hide Clock", "Hide Others", "-", "Quit Clock"}));
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu.items[1])), (V{"Close Window"}));
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu.items[2])),
              (V{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    // Only the number of items in View is fixed here, not the text.
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu.items[3])).size(), 1u);
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu.items[4])), (V{"Minimize", "Zoom", "-", "Close Window"}));
    // Help is present but empty.
    EXPECT_TRUE(std::get<shell::Submenu>(menu.items[5]).items.empty());
}

TEST(DefaultMenu, CloseAndQuitHaveTheirKeys) {
    const auto menu = shell::default_menu("Clock");
    const auto& app = std::get<shell::Submenu>(menu.items[0]);
    // Quit is found by its place as the last item of the app menu, so adding an item after it
    // breaks this test.
    const auto& quit = std::get<shell::ActionItem>(app.items.back());
    EXPECT_EQ(quit.action, StandardAction::Quit);
    EXPECT_EQ(quit.accelerator, "<Primary>q");
    // Takes the close item from File; the second one, in Window, is not checked for its key.
    const auto& close = std::get<shell::ActionItem>(std::get<shell::Submenu>(menu.items[1]).items[0]);
    EXPECT_EQ(close.action, StandardAction::CloseWindow);
    EXPECT_EQ(close.accelerator, "<Primary>w");
}

}  // namespace
