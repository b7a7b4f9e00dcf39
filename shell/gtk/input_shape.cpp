#include "input_shape.hpp"

#include <memory>
#include <string>

#include "injected/input-shape.js.hpp"
#include "painted_region.hpp"
#include "user_script.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kShapeHandler = "__shell_shape";

// Clicks land where at least this much of a pixel is painted (a tenth): the
// faint outer glow lets them through, the face and its controls take them.
constexpr int kInputAlpha = 26;
// Without a compositor a pixel is either shown, opaque, or not at all: those
// at least half painted are kept.
constexpr int kShownAlpha = 128;
// Both reach this far (points) past the painted parts. A picture catches the
// ringing clock at one step of its shake (5 px to either side and a turn of a
// degree, so up to about 14 px between two steps at its corners): without
// the margin, the other steps would be cut off where the clock hangs over the
// transparent part of the window.
constexpr int kMotionMargin = 16;

// The page side (kInputShapeScript, injected/input-shape.js) says when its outline may have changed.

using SurfacePtr = std::unique_ptr<cairo_surface_t, ReleaseWith<cairo_surface_destroy>>;
using ContextPtr = std::unique_ptr<cairo_t, ReleaseWith<cairo_destroy>>;

// The snapshot as an ARGB image whatever kind of surface WebKit handed over.
SurfacePtr as_image(cairo_surface_t* surface) {
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(surface);
        return SurfacePtr(cairo_surface_reference(surface));
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(ContextPtr(cairo_create(surface)).get(), &x1, &y1, &x2, &y2);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>((x2 - x1) * sx),
                                                static_cast<int>((y2 - y1) * sy)));
    cairo_surface_set_device_scale(image.get(), sx, sy);
    {
        const ContextPtr cr(cairo_create(image.get()));
        cairo_set_source_surface(cr.get(), surface, -x1, -y1);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(image.get());
    return image;
}

void apply_shape(WindowEntry& entry, cairo_surface_t* snapshot) {
    GtkWidget* window = GTK_WIDGET(entry.window);
    const SurfacePtr image = as_image(snapshot);
    const RegionPtr input = painted_region(image.get(), kInputAlpha, kMotionMargin);
    // A page that painted nothing yet keeps the whole window: a window that
    // neither shows nor takes clicks could not be found again.
    if (cairo_region_is_empty(input.get())) {
        gtk_widget_input_shape_combine_region(window, nullptr);
        gtk_widget_shape_combine_region(window, nullptr);
        return;
    }
    gtk_widget_input_shape_combine_region(window, input.get());
    if (gdk_screen_is_composited(gtk_widget_get_screen(window))) {
        gtk_widget_shape_combine_region(window, nullptr);
    } else {
        const RegionPtr shown = painted_region(image.get(), kShownAlpha, kMotionMargin);
        gtk_widget_shape_combine_region(window, cairo_region_is_empty(shown.get()) ? input.get() : shown.get());
    }
}

void take_snapshot(WindowEntry& entry);

struct SnapshotRequest {
    Session* session;
    WindowEntry* entry;
};

bool still_open(const Session& session, const WindowEntry* entry) {
    for (const auto& [label, owned] : session.windows)
        if (owned.get() == entry) return owned->window != nullptr && owned->view != nullptr;
    return false;
}

void snapshot_ready(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest*>(data));
    GError* failure = nullptr;
    const SurfacePtr surface(webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &failure));
    const GErrorPtr error(failure);
    if (!still_open(*request->session, request->entry)) return;
    WindowEntry& entry = *request->entry;
    entry.shape_pending = false;
    if (surface)
        apply_shape(entry, surface.get());
    else if (error)
        g_warning("could not shape the window to its page: %s", error->message);
    // The page changed again while this picture was taken.
    if (entry.shape_again) take_snapshot(entry);
}

void take_snapshot(WindowEntry& entry) {
    if (entry.shape_pending) {
        entry.shape_again = true;
        return;
    }
    entry.shape_pending = true;
    entry.shape_again = false;
    webkit_web_view_get_snapshot(entry.view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr, snapshot_ready,
                                 new SnapshotRequest{entry.session, &entry});
}

void on_change(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.view != nullptr) take_snapshot(entry);
}

void on_composited_changed(GtkWidget*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.view != nullptr) take_snapshot(entry);
}

}  // namespace

void install_input_shape(WindowEntry& entry, WebKitUserContentManager* content) {
    add_app_script(content, entry.session->config.scheme, std::string(kInputShapeScript));
    webkit_user_content_manager_register_script_message_handler(content, kShapeHandler);
    g_signal_connect(content, (std::string("script-message-received::") + kShapeHandler).c_str(), G_CALLBACK(on_change),
                     &entry);
    // A compositor that starts or stops changes which shape is wanted.
    g_signal_connect(entry.window, "composited-changed", G_CALLBACK(on_composited_changed), &entry);
}

void cancel_input_shape(WindowEntry& entry) {
    entry.shape_pending = false;
    entry.shape_again = false;
}

}  // namespace shell::gtk
