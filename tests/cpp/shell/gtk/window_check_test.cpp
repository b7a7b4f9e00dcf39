// What the GTK backend refuses to open, and what it opens as configured.
#include "window_check.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace shell::gtk {
namespace {

// A configuration that passes the check. Each case alters one thing in a fresh copy, so a refusal
// can come only from that change.
WindowConfig usable() {
    WindowConfig w;
    w.label = "main";
    w.width = 700;
    w.height = 650;
    return w;
}

// The messages are compared whole. They name the window by its label and give both sizes, so a
// width of 0 reads "0 x 650"; the missing label gets a message without a name.
TEST(WindowCheck, RefusesWhatTheBackendCannotHonour) {
    const std::pair<std::function<void(WindowConfig&)>, const char*> cases[] = {
        {[](WindowConfig& w) { w.label.clear(); }, "a window needs a label"},
        {[](WindowConfig& w) { w.width = 0; }, "window main has no size (0 x 650)"},
        {[](WindowConfig& w) { w.height = -1; }, "window main has no size (700 x -1)"},
        {[](WindowConfig& w) { w.content_protected = true; },
         "window main asks for content protection, which this backend cannot give"},
        {[](WindowConfig& w) { w.zoom_hotkeys = true; },
         "window main asks for zoom hotkeys, which this backend does not offer"},
    };
    for (const auto& [change, error] : cases) {
        WindowConfig w = usable();
        change(w);
        const auto checked = check_window_config(w);
        // Stops here on an accepted configuration, because there would be no error to read below.
        ASSERT_FALSE(checked.has_value()) << error;
        EXPECT_EQ(checked.error(), error);
    }
}

// Switching off previews or window buttons is accepted, unlike the requests refused above, and so
// is the unchanged configuration.
TEST(WindowCheck, AcceptsWhatItCarriesOut) {
    const std::function<void(WindowConfig&)> cases[] = {
        [](WindowConfig&) {},
        [](WindowConfig& w) { w.link_previews = false; },
        [](WindowConfig& w) { w.link_previews = true; },
        [](WindowConfig& w) { w.minimizable = false; },
        [](WindowConfig& w) { w.maximizable = false; },
        [](WindowConfig& w) { w.closable = false; },
    };
    for (const auto& change : cases) {
        WindowConfig w = usable();
        change(w);
        EXPECT_TRUE(check_window_config(w).has_value());
    }
}

}  // namespace
}  // namespace shell::gtk
