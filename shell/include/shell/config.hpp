// Everything the shell needs to open the application: compiled in by the
// program, never read from disk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace shell {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A button of the desktop notification: `id` goes back to the page.
struct NotificationAction {
    std::string id;
    std::string label;
};

// A page title that asks for the person's attention (an alarm ringing).
// While the page carries it the window is brought to where the person is,
// demands attention and a desktop notification offers the page's actions;
// it all ends when the title changes back.
struct AttentionConfig {
    std::string page_title;  // empty: the window never asks
    // DOM event dispatched on the page's document for a chosen action, with
    // the action's id as its detail.
    std::string action_event;
    std::vector<NotificationAction> actions;
    // Evaluated in the page when attention begins; its value is a JSON text
    // {"title": ..., "body": ..., "actions": [ids offered now]}.
    std::string details_script;
};

// Every window setting is spelled out so that nothing depends on a backend's
// own defaults.
struct WindowConfig {
    std::string label;
    std::string title;
    std::string url;  // path of the entry document inside the embedded table
    int width = 0;    // inner size in logical points
    int height = 0;
    bool centered = true;
    bool resizable = false;
    bool decorations = false;
    bool transparent = true;
    Rgba background{};
    bool shadow = false;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool content_protected = false;
    bool drag_drop_handler = true;
    bool link_previews = true;
    bool devtools = false;
    bool incognito = false;
    bool zoom_hotkeys = false;
    bool javascript = true;
    // Off: the web view paints in software without a compositing pass. On a
    // machine without a GPU that costs a fraction of the CPU of the
    // accelerated path for a page that is idle most of the time.
    bool hardware_acceleration = false;
    AttentionConfig attention;
};

// The page files as built into the executable: Brotli-compressed bytes under
// absolute keys ("/index.html"), plus the policy sources computed at build time.
struct EmbeddedFile {
    std::string key;
    std::span<const std::uint8_t> brotli;
};

struct EmbeddedAssets {
    std::vector<EmbeddedFile> files;
    // 'sha256-...' sources of the script files, appended to script-src.
    std::vector<std::string> script_digests;
    // Per HTML key: digests of its inline scripts and of its inline styles.
    std::map<std::string, std::vector<std::string>> inline_script_digests;
    std::map<std::string, std::vector<std::string>> inline_style_digests;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    // The private URL scheme the page files are served on
    // (<scheme>://localhost/<path>); it names the page's origin, under which
    // the web view keeps its local storage.
    std::string scheme;
    std::vector<WindowConfig> windows;
    bool global_bridge = true;  // inject __SHELL__
    std::string csp;            // the configured content security policy
    // Shell operations each window label may ask for ("window:close", ...).
    std::map<std::string, std::set<std::string>> permissions;
    std::span<const std::uint8_t> default_icon_rgba;  // 32 x 32 RGBA
    int default_icon_size = 32;
};

}  // namespace shell
