#include "window_check.hpp"

namespace shell::gtk {

std::expected<void, std::string> check_window_config(const WindowConfig& config) {
    if (config.label.empty()) return std::unexpected("a window needs a label");
    const std::string window = "window " + config.label;
    if (config.width <= 0 || config.height <= 0)
        return std::unexpected(window + " has no size (" + std::to_string(config.width) + " x " +
                               std::to_string(config.height) + ")");
    // Any X11 client may read the screen: there is nothing to protect with.
    if (config.content_protected)
        return std::unexpected(window + " asks for content protection, which this backend cannot give");
    // WebKitGTK binds no zoom keys, so only "off" holds as configured.
    if (config.zoom_hotkeys)
        return std::unexpected(window + " asks for zoom hotkeys, which this backend does not offer");
    // WebKitGTK shows no link previews at all: "allowed" permits nothing that
    // could appear and "not allowed" holds by itself, so either value stands.
    (void)config.link_previews;
    return {};
}

}  // namespace shell::gtk
