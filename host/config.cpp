#include "host/config.hpp"

#include "host/icon.hpp"
#include "host/permissions.hpp"
#include "injected/ringing-details.js.hpp"

namespace solvane {
namespace {

// Everything from our own origin, the typeface included, so the page reaches
// no other host; images inline as data: addresses.
constexpr const char* kContentPolicy =
    "default-src 'self'; "
    "script-src 'self' 'unsafe-inline'; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self'; "
    "img-src 'self' data:; "
    "media-src 'self'";

// The page titles itself "Alarm" while an alarm rings; the notification then
// takes its texts from injected/ringing-details.js.

shell::AttentionConfig ringing_attention() {
    shell::AttentionConfig a;
    a.page_title = "Alarm";
    a.action_event = "solvane-notification-action";
    a.actions = {{"snooze", "Snooze"}, {"stop", "Stop"}};
    a.details_script = std::string(kRingingDetailsScript);
    return a;
}

shell::WindowConfig main_window() {
    shell::WindowConfig w;
    w.label = kMainWindow;
    w.title = kProductName;
    w.url = "index.html";
    w.width = 700;
    w.height = 650;
    w.centered = true;
    w.resizable = false;
    w.decorations = false;
    w.transparent = true;
    w.background = {0, 0, 0, 0};
    w.shadow = false;
    w.visible = true;
    w.focus = true;
    w.focusable = true;
    w.fullscreen = false;
    w.maximized = false;
    w.always_on_top = false;
    w.always_on_bottom = false;
    w.visible_on_all_workspaces = false;
    w.closable = true;
    w.minimizable = true;
    w.maximizable = true;
    w.content_protected = false;
    w.drag_drop_handler = true;
    w.link_previews = true;
    w.devtools = false;
    w.incognito = false;
    w.zoom_hotkeys = false;
    w.javascript = true;
    w.hardware_acceleration = false;  // the clock sits idle all night: paint in software
    w.attention = ringing_attention();
    return w;
}

}  // namespace

shell::AppConfig app_config() {
    shell::AppConfig config;
    config.product_name = kProductName;
    config.version = kVersion;
    config.identifier = "app.solvane.clock";
    config.scheme = "solvane";
    config.windows = {main_window()};
    config.global_bridge = true;
    config.csp = kContentPolicy;
    config.permissions = {{kMainWindow, main_window_permissions()}};
    config.default_icon_rgba = window_icon_rgba();
    config.default_icon_size = 32;
    return config;
}

}  // namespace solvane
