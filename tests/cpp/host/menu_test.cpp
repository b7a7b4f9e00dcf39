// The application menu with our own About item.
#include <gtest/gtest.h>

#include "config.hpp"
#include "menu.hpp"

namespace {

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
    ASSERT_EQ(menu->items.size(), 6u);
    const auto& app = std::get<shell::Submenu>(menu->items[0]);
    EXPECT_EQ(app.title, "Solvane");
    ASSERT_EQ(app.items.size(), 8u);
    const auto& about = std::get<shell::ActionItem>(app.items[0]);
    EXPECT_EQ(about.text, "Über Solvane");
    EXPECT_TRUE(std::holds_alternative<shell::Separator>(app.items[1]));
    EXPECT_EQ(std::get<shell::ActionItem>(app.items.back()).action, shell::StandardAction::Quit);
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

}  // namespace
