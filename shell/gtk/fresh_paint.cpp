#include "fresh_paint.hpp"

#include <string>
#include <string_view>

#include "injected/fresh-paint.js.hpp"
#include "user_script.hpp"

namespace shell::gtk {
namespace {

// The page side (kFreshPaintScript) posts here; it states the painting rules.
constexpr const char* kFreshPaintHandler = "__shell_fresh_paint";

// How long the view keeps the shorter allocation: long enough for WebKit to
// take the intermediate size (it then drops its store), short enough that
// the one pixel row is never seen.
constexpr guint kRestoreMs = 60;

// What the page's beat sends; a change sends an empty text.
constexpr std::string_view kBeat = "beat";

gboolean restore_size(gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.fresh_paint_restore = 0;
    // The window's own layout gives the view its full size again.
    if (entry.view != nullptr) gtk_widget_queue_resize(GTK_WIDGET(entry.view));
    return G_SOURCE_REMOVE;
}

// Whether the view has less than the window's height: left so by a beat.
bool is_shortened(GtkWidget* view) {
    GtkWidget* window = gtk_widget_get_parent(view);
    return window != nullptr && gtk_widget_get_allocated_height(view) < gtk_widget_get_allocated_height(window);
}

void shorten(GtkWidget* view) {
    GtkAllocation shorter;
    gtk_widget_get_allocation(view, &shorter);
    shorter.height -= 1;
    // GTK's redraw of the changed allocation stays on: with it off, WebKit's
    // software path shows nothing it paints after the change, and the window
    // keeps its first picture (a clock that stops, a colon that never blinks).
    // Only the view's allocation changes, never a size request: a request
    // would reach the fixed-size window, which then keeps the changed size.
    gtk_widget_size_allocate(view, &shorter);
}

void on_request(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    // A refresh under way already covers this change.
    if (entry.view == nullptr || entry.fresh_paint_restore != 0) return;
    GtkWidget* view = GTK_WIDGET(entry.view);
    if (gtk_widget_get_allocated_height(view) < 2) return;
    // Each size change is a fresh store. The beat only flips between the
    // two heights, so that each of its refreshes costs one whole repaint,
    // not two. The bottom pixel row it leaves off half the time lies below
    // the shaking clock; only a backdrop over the whole window (an editor
    // left open under a ringing alarm) misses it then. A change after a beat
    // only restores the height.
    if (is_shortened(view)) {
        gtk_widget_queue_resize(view);
        return;
    }
    shorten(view);
    g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
    if (text != nullptr && kBeat == text) return;
    entry.fresh_paint_restore = g_timeout_add(kRestoreMs, restore_size, &entry);
}

}  // namespace

void cancel_fresh_paint(WindowEntry& entry) {
    if (entry.fresh_paint_restore != 0) g_source_remove(entry.fresh_paint_restore);
    entry.fresh_paint_restore = 0;
}

void install_fresh_paint(WindowEntry& entry, WebKitUserContentManager* content) {
    add_app_script(content, entry.session->config.scheme, std::string(kFreshPaintScript));
    webkit_user_content_manager_register_script_message_handler(content, kFreshPaintHandler);
    g_signal_connect(content, (std::string("script-message-received::") + kFreshPaintHandler).c_str(),
                     G_CALLBACK(on_request), &entry);
}

}  // namespace shell::gtk
