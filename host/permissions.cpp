/*
 * Holds the fixed list of shell operations granted to the page and hands it out as a set, which
 * app_config attaches to the main window. The array's size is written out, so it has to change
 * together with the list: a size too small does not compile, while one too large leaves empty
 * names at the end that would enter the set as an empty string. The grouping by area is for the
 * reader alone, since the set sorts the names and drops duplicates.
 */
#include "host/permissions.hpp"

#include <array>
#include <string_view>

namespace solvane {
namespace {

// Operation names are "<area>:<operation>", as the shell's bridge asks for them.
constexpr std::array<std::string_view, 91> kGranted = {
    // app: queries and application-event listeners
    "app:name",
    "app:version",
    "app:identifier",
    "app:bundle-type",
    "app:shell-version",
    "app:register-listener",
    "app:remove-listener",
    // event
    "event:emit",
    "event:emit-to",
    "event:listen",
    "event:unlisten",
    // image
    "image:new",
    "image:from-bytes",
    "image:from-path",
    "image:rgba",
    "image:size",
    // menu
    "menu:new",
    "menu:create-default",
    "menu:append",
    "menu:prepend",
    "menu:insert",
    "menu:remove",
    "menu:remove-at",
    "menu:items",
    "menu:get",
    "menu:text",
    "menu:is-checked",
    "menu:is-enabled",
    "menu:set-text",
    "menu:set-checked",
    "menu:set-enabled",
    "menu:set-icon",
    "menu:set-accelerator",
    "menu:popup",
    "menu:set-as-app-menu",
    "menu:set-as-window-menu",
    "menu:set-as-window-list-menu",
    "menu:set-as-help-menu",
    // path
    "path:basename",
    "path:dirname",
    "path:extname",
    "path:is-absolute",
    "path:join",
    "path:normalize",
    "path:resolve",
    "path:resolve-directory",
    // resources
    "resources:close",
    // tray
    "tray:new",
    "tray:get-by-id",
    "tray:remove-by-id",
    "tray:set-icon",
    "tray:set-icon-as-template",
    "tray:set-menu",
    "tray:set-show-menu-on-left-click",
    "tray:set-temp-dir-path",
    "tray:set-title",
    "tray:set-tooltip",
    "tray:set-visible",
    // webview
    "webview:list",
    "webview:position",
    "webview:size",
    "webview:toggle-devtools",
    // window: queries and state flags
    "window:list",
    "window:available-monitors",
    "window:current-monitor",
    "window:primary-monitor",
    "window:monitor-from-point",
    "window:cursor-position",
    "window:inner-position",
    "window:outer-position",
    "window:inner-size",
    "window:outer-size",
    "window:scale-factor",
    "window:theme",
    "window:title",
    "window:is-always-on-top",
    "window:is-closable",
    "window:is-decorated",
    "window:is-enabled",
    "window:is-focused",
    "window:is-fullscreen",
    "window:is-maximizable",
    "window:is-maximized",
    "window:is-minimizable",
    "window:is-minimized",
    "window:is-resizable",
    "window:is-visible",
    "window:toggle-maximize",
    // window: the three the frameless clock needs beyond the defaults
    "window:close",
    "window:minimize",
    "window:start-dragging",
};

}  // namespace

// Copies each view into a string of its own, so the result does not depend on the array. The
// braces choose the set's range constructor, because the array's iterators do not convert to
// strings and so cannot be taken as two elements.
std::set<std::string> main_window_permissions() { return {kGranted.begin(), kGranted.end()}; }

}  // namespace solvane
