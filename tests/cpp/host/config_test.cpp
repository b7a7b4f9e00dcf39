// The compiled-in configuration of the application and its one window.
#include <gtest/gtest.h>

#include "host/config.hpp"

namespace {

TEST(AppConfig, NamesTheProductAndItsOneWindow) {
    const auto config = solvane::app_config();
    EXPECT_EQ(config.product_name, "Solvane");
    EXPECT_EQ(config.version, "1.1.4");
    EXPECT_EQ(config.scheme, "solvane");
    EXPECT_STREQ(solvane::kDescription, "Eine moderne Wecker-Anwendung mit Wochenprogramm für macOS");
    EXPECT_TRUE(config.global_bridge);
    EXPECT_EQ(config.default_icon_rgba.size(), 4096u);
    ASSERT_EQ(config.windows.size(), 1u);

    const auto& w = config.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Solvane");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(std::pair(w.width, w.height), std::pair(700, 650));
    EXPECT_TRUE(w.centered && w.transparent && w.visible && w.focus && w.focusable);
    EXPECT_TRUE(w.closable && w.minimizable && w.maximizable && w.drag_drop_handler && w.link_previews && w.javascript);
    EXPECT_FALSE(w.resizable || w.decorations || w.shadow || w.fullscreen || w.maximized);
    EXPECT_FALSE(w.always_on_top || w.always_on_bottom || w.visible_on_all_workspaces || w.content_protected);
    EXPECT_FALSE(w.devtools || w.incognito || w.zoom_hotkeys || w.hardware_acceleration);
    EXPECT_EQ(w.background.a, 0);
}

TEST(AppConfig, IdentifierIsTheDesktopEntrysName) {
    // The installed desktop entry, metainfo and icon are named after it; the
    // desktop matches the running program to its entry by this name.
    EXPECT_EQ(solvane::app_config().identifier, SOLVANE_APP_ID);
}

}  // namespace
