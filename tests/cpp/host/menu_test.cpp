// The application menu with our own About item.
#include <gtest/gtest.h>

#include "host/config.hpp"
#include "host/menu.hpp"
#include "test_support.hpp"

namespace {

// Walks the submenus recursively and adds 1 for each action item whose action is About; other
// kinds of item add nothing. Recognising the item by action and not by text means an About item in
// another wording is counted too.
int count_about_items(const std::vector<shell::MenuItem>& items) {
    int count = 0;
    for (const auto& item : items) {
        if (const auto* action = std::get_if<shell::ActionItem>(&item))
            count += action->action == shell::StandardAction::About;
        else if (const auto* sub = std::get_if<shell::Submenu>(&item))
            count += count_about_items(sub->items);
    }
    return count;
}

TEST(ApplicationMenu, OpensWithTheGermanAboutItemAndKeepsTheRest) {
    const auto menu = solvane::build_menu(solvane::app_config());
    ASSERT_TRUE(menu.has_value());
    // Fatal, because the lines below index into the list. The std::get calls that follow also
    // check the kind of each item: a different one throws and fails the test.
    ASSERT_EQ(menu->items.size(), 6u);
    const auto& app = std::get<shell::Submenu>(menu->items[0]);
    EXPECT_EQ(app.title, "Solvane");
    ASSERT_EQ(app.items.size(), 10u);
    const auto& about = std::get<shell::ActionItem>(app.items[0]);
    EXPECT_EQ(about.text, "Über Solvane");
    EXPECT_TRUE(std::holds_alternative<shell::Separator>(app.items[1]));
    EXPECT_EQ(std::get<shell::CheckItem>(app.items[2]).text, "Start at Login");
    EXPECT_TRUE(std::holds_alternative<shell::Separator>(app.items[3]));
    EXPECT_EQ(std::get<shell::ActionItem>(app.items[4]).action, shell::StandardAction::Services);
    EXPECT_EQ(std::get<shell::ActionItem>(app.items.back()).action, shell::StandardAction::Quit);
    // Counted over the whole menu, so the German item must be the only About item and not stand
    // beside a second one deeper down.
    EXPECT_EQ(count_about_items(menu->items), 1);
}

TEST(ApplicationMenu, AboutShowsNameVersionCopyrightAndLicence) {
    const auto menu = solvane::build_menu(solvane::app_config());
    const auto& about = std::get<shell::ActionItem>(std::get<shell::Submenu>(menu->items[0]).items[0]);
    ASSERT_TRUE(about.about.has_value());
    EXPECT_EQ(about.about->name, "Solvane");
    EXPECT_EQ(about.about->version, "1.1.4");
    ASSERT_TRUE(about.about->copyright.has_value());
    EXPECT_TRUE(about.about->copyright->starts_with("Copyright ©"));
    ASSERT_TRUE(about.about->credits.has_value());
    EXPECT_TRUE(about.about->credits->starts_with("MIT License"));
    EXPECT_NE(about.about->credits->find("Permission is hereby granted, free of charge"), std::string::npos);
}

namespace fs = std::filesystem;

// Finds the item by position, the third in the first submenu, which the first test above pins
// down. The reference points into the menu passed in, so that menu must outlive it.
const shell::CheckItem& login_item(const shell::Menu& menu) {
    return std::get<shell::CheckItem>(std::get<shell::Submenu>(menu.items[0]).items[2]);
}

TEST(StartAtLogin, WritesAndRemovesTheEntryForTheInstalledCommand) {
    solvane::testing::TempDir home("login-item");
    const fs::path file = home / "config/autostart/app.solvane.clock.desktop";
    // The setup takes the entry file, the home folder and the command to start. The test never
    // creates config/autostart, so switching the item on has to make the folders as well.
    const auto menu = solvane::build_menu_for(solvane::app_config(), {file, home.path(), "/usr/bin/solvane"});
    ASSERT_TRUE(menu.has_value());
    const auto& item = login_item(*menu);
    EXPECT_EQ(item.id, "start-at-login");
    // The callbacks must be present before they are called below. The checked state is worked out
    // on each call from the file, not remembered, which is what the removal further down relies
    // on.
    ASSERT_TRUE(item.checked && item.set && item.enabled);
    EXPECT_TRUE(item.enabled());
    EXPECT_FALSE(item.checked());

    ASSERT_TRUE(item.set(true).has_value());
    EXPECT_TRUE(item.checked());
    const std::string text = solvane::testing::read_file(file);
    // The newlines at both ends make this match a whole line, so a longer path or a key that
    // merely ends in Exec would not do.
    EXPECT_NE(text.find("\nExec=/usr/bin/solvane\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=app.solvane.clock\n"), std::string::npos) << text;

    // Removed outside the program (a settings panel): the item reads it again.
    fs::remove(file);
    EXPECT_FALSE(item.checked());
    // Switched on again so that switching off has a file to delete.
    ASSERT_TRUE(item.set(true).has_value());
    ASSERT_TRUE(item.set(false).has_value());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(item.checked());
}

// With no launcher the item is disabled, and calling set anyway returns an error and writes
// nothing, so the refusal does not depend on the menu greying the item out.
TEST(StartAtLogin, IsOffAndRefusedWhenNotRunningInstalled) {
    solvane::testing::TempDir home("login-item");
    const fs::path file = home / "autostart/app.solvane.clock.desktop";
    const auto menu = solvane::build_menu_for(solvane::app_config(), {file, home.path(), std::nullopt});
    const auto& item = login_item(*menu);
    EXPECT_FALSE(item.enabled());
    const auto refused = item.set(true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("installed"), std::string::npos);
    EXPECT_FALSE(fs::exists(file));
}

TEST(StartAtLogin, TheBuildItselfIsNotTheInstalledProgram) {
    // The tests run from the build folder, where no command links back.
    EXPECT_EQ(solvane::login_item_setup(solvane::app_config()).launcher, std::nullopt);
}

}  // namespace
