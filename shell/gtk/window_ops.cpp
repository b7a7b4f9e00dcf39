/*
 * Carries out the page's shell operations and answers each with a JSON value or an error text.
 * Opening an address needs no window and is dealt with first; for the rest the target label is
 * looked up in the session and the operation name is compared in turn. Operations that change
 * something answer null, queries answer a value. Resizing, minimising and maximising are requests
 * to the window manager, so a null answer does not mean the change has already taken place.
 */
#include "window_ops.hpp"

#include <array>
#include <string>

#include "bridge_script.hpp"
#include "drag.hpp"

namespace shell::gtk {
namespace {

using nlohmann::json;
using Result = std::expected<json, std::string>;

// A window that is not realised has no GDK window yet and counts as not having the state.
bool has_state(GtkWindow* window, GdkWindowState flag) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

Result open_url(const json& args) {
    const auto url = args.find("url");
    if (url == args.end() || !url->is_string()) return std::unexpected("open-url needs a text `url`");
    const std::string address = url->get<std::string>();
    static constexpr std::array<std::string_view, 4> allowed = {"http://", "https://", "mailto:", "tel:"};
    bool known = false;
    for (auto prefix : allowed) known = known || address.starts_with(prefix);
    if (!known) return std::unexpected("refusing to open " + address);
    GError* failure = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &failure)) {
        const GErrorPtr error(failure);
        // The message is copied into the answer before `error` goes out of scope.
        return std::unexpected("cannot open " + address + ": " + error->message);
    }
    return json(nullptr);
}

Result window_operation(WindowEntry& entry, std::string_view operation, const json& args) {
    GtkWindow* window = entry.window;
    if (operation == "window:close") {
        close_window_soon(window);
        return json(nullptr);
    }
    if (operation == "window:minimize") {
        // GTK would iconify the window regardless, so the configuration is enforced here.
        if (!entry.config.minimizable) return std::unexpected("window " + entry.config.label + " is not minimizable");
        gtk_window_iconify(window);
        return json(nullptr);
    }
    if (operation == "window:start-dragging") {
        start_drag(entry);
        return json(nullptr);
    }
    if (operation == "window:set-title") {
        const auto title = args.find("title");
        if (title == args.end() || !title->is_string()) return std::unexpected("set-title needs a text `title`");
        gtk_window_set_title(window, title->get<std::string>().c_str());
        return json(nullptr);
    }
    if (operation == "window:set-size") {
        const auto width = args.find("width");
        const auto height = args.find("height");
        if (width == args.end() || height == args.end() || !width->is_number() || !height->is_number())
            return std::unexpected("set-size needs numbers `width` and `height`");
        // Fractions are accepted and cut off: a width of 400.7 becomes 400.
        gtk_window_resize(window, width->get<int>(), height->get<int>());
        return json(nullptr);
    }
    if (operation == "window:toggle-maximize") {
        if (!entry.config.maximizable) return std::unexpected("window " + entry.config.label + " is not maximizable");
        if (gtk_window_is_maximized(window))
            gtk_window_unmaximize(window);
        else
            gtk_window_maximize(window);
        return json(nullptr);
    }
    if (operation == "window:title") {
        const char* title = gtk_window_get_title(window);
        // GTK returns null for a window that never got a title; the page gets an empty text
        // instead.
        return json(title != nullptr ? title : "");
    }
    if (operation == "window:inner-size") {
        // Measured on the web view, so decorations do not count. The unit is logical pixels: at
        // scale factor 2, a reported width of 400 covers 800 device pixels.
        GtkWidget* view = GTK_WIDGET(entry.view);
        return json{{"width", gtk_widget_get_allocated_width(view)}, {"height", gtk_widget_get_allocated_height(view)}};
    }
    if (operation == "window:outer-position") {
        int x = 0, y = 0;
        gtk_window_get_position(window, &x, &y);
        return json{{"x", x}, {"y", y}};
    }
    if (operation == "window:scale-factor") return json(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
    if (operation == "window:is-maximized") return json(static_cast<bool>(gtk_window_is_maximized(window)));
    // GTK 3 has no query of its own for the minimised state, so it is read from the GDK window.
    if (operation == "window:is-minimized") return json(has_state(window, GDK_WINDOW_STATE_ICONIFIED));
    if (operation == "window:is-focused") return json(static_cast<bool>(gtk_window_is_active(window)));
    if (operation == "window:is-decorated") return json(static_cast<bool>(gtk_window_get_decorated(window)));
    if (operation == "window:is-resizable") return json(static_cast<bool>(gtk_window_get_resizable(window)));
    if (operation == "window:is-visible") return json(static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(window))));
    return std::unexpected("unknown operation " + std::string(operation));
}

}  // namespace

// The idle source holds a reference, so the pointer stays valid even if the window is destroyed
// before the callback runs. G_SOURCE_REMOVE makes it run once, after which GLib drops the
// reference.
void close_window_soon(GtkWindow* window) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            gtk_window_close(GTK_WINDOW(data));
            return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
}

std::expected<json, std::string> GtkWindowOperations::perform(std::string_view target, std::string_view operation,
                                                              const json& args) {
    if (operation == kOpenUrlOperation) return open_url(args);
    const auto found = session_.windows.find(std::string(target));
    // An entry without a GTK window is answered like an unknown label, so window_operation can
    // rely on a non-null window.
    if (found == session_.windows.end() || found->second->window == nullptr)
        return std::unexpected("window " + std::string(target) + " not found");
    return window_operation(*found->second, operation, args);
}

}  // namespace shell::gtk
