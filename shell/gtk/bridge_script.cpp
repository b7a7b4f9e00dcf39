/*
 * Builds the bridge script as a fixed function expression followed by a call with one window's
 * values. The table in window_methods ties each page method to its operation and argument names,
 * and bridge_script writes it into that call as JSON.
 */
#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "injected/bridge.js.hpp"

namespace shell::gtk {

std::span<const WindowMethod> window_methods() {
    // Static because the returned span only points into the vector; a local one would leave it
    // dangling.
    static const std::vector<WindowMethod> methods = {
        {"close", "window:close", {}},
        {"minimize", "window:minimize", {}},
        {"startDragging", "window:start-dragging", {}},
        {"setTitle", "window:set-title", {"title"}},
        {"setSize", "window:set-size", {"width", "height"}},
        {"toggleMaximize", "window:toggle-maximize", {}},
        {"title", "window:title", {}},
        {"innerSize", "window:inner-size", {}},
        {"outerPosition", "window:outer-position", {}},
        {"scaleFactor", "window:scale-factor", {}},
        {"isMaximized", "window:is-maximized", {}},
        {"isMinimized", "window:is-minimized", {}},
        {"isFocused", "window:is-focused", {}},
        {"isDecorated", "window:is-decorated", {}},
        {"isResizable", "window:is-resizable", {}},
        {"isVisible", "window:is-visible", {}},
    };
    return methods;
}

// Each value passes through dump(), which adds the quotes and escapes, so a label containing a
// quote still arrives as one string.
std::string bridge_script(std::string_view label) {
    nlohmann::json table = nlohmann::json::array();
    for (const auto& m : window_methods()) {
        nlohmann::json params = nlohmann::json::array();
        for (auto p : m.params) params.push_back(p);
        // One row per method, for example ["setSize", "window:set-size", ["width", "height"]]; a
        // method without arguments gets an empty list.
        table.push_back({m.method, m.operation, params});
    }
    // The script is a function expression; the call hands it this window's values.
    return std::string(kBridgeScript) + "(" + nlohmann::json(kBridgeHandler).dump() + ", " +
           nlohmann::json(label).dump() + ", " + table.dump() + ", " + nlohmann::json(kOpenUrlOperation).dump() +
           ");\n";
}

}  // namespace shell::gtk
