#include "fresh_paint.hpp"

#include <string>
#include <string_view>

#include "gobject_ptr.hpp"
#include "user_script.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kHandler = "__shell_fresh_paint";

// How long the view keeps the shorter allocation: long enough for WebKit to
// take the intermediate size (it then drops its store), short enough that
// the one pixel row is never seen.
constexpr guint kRestoreMs = 60;

// Page side. After a class, `hidden` or inline style change, once the page
// has painted it (two animation frames), ask for a fresh store. Something that
// moves without end (the ringing clock's shake) would smear its edges again
// within a few frames of any fresh store, so while such an animation runs the
// page asks for composited painting instead, which has no such fault, and for
// software painting again once it has stopped. Finite animations and
// transitions do not count: they end by themselves, and switching the
// painting mode costs seconds. The state is also sent once at load, as the
// page may be a fresh one in a view that was compositing.
constexpr const char* kWatcher = R"JS(
(function () {
    'use strict';
    var post = function (what) { window.webkit.messageHandlers.__shell_fresh_paint.postMessage(what); };
    var waiting = false;
    var moving = null;
    var poll = null;
    function movesForever(animation) {
        var effect = animation.effect;
        if (animation.playState !== 'running' || !effect || typeof effect.getKeyframes !== 'function') return false;
        if (typeof effect.getTiming !== 'function' || effect.getTiming().iterations !== Infinity) return false;
        return effect.getKeyframes().some(function (frame) { return 'transform' in frame || 'translate' in frame || 'rotate' in frame; });
    }
    function checkMovement() {
        var now = typeof document.getAnimations === 'function' && document.getAnimations().some(movesForever);
        if (now !== moving) {
            moving = now;
            post(now ? 'moving' : 'still');
        }
        // An animation may also end without a class or style change.
        if (now && poll === null) poll = setInterval(checkMovement, 1000);
        if (!now && poll !== null) { clearInterval(poll); poll = null; }
    }
    function changed() {
        if (waiting) return;
        waiting = true;
        requestAnimationFrame(function () {
            requestAnimationFrame(function () {
                waiting = false;
                checkMovement();
                post('');
            });
        });
    }
    function watch() {
        new MutationObserver(changed).observe(document.documentElement,
            { attributes: true, attributeFilter: ['class', 'style', 'hidden'], subtree: true });
        checkMovement();
    }
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch, { once: true });
    else watch();
})();
)JS";

gboolean restore_size(gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.fresh_paint_restore = 0;
    // The window's own layout gives the view its full size again.
    if (entry.view != nullptr) gtk_widget_queue_resize(GTK_WIDGET(entry.view));
    return G_SOURCE_REMOVE;
}

bool compositing(WebKitWebView* view) {
    return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)) ==
           WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

void set_compositing(WebKitWebView* view, bool on) {
    if (compositing(view) == on) return;
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(view),
        on ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Gives the view a fresh backing store: a store of a new size starts empty.
void refresh_store(WindowEntry& entry) {
    // A refresh under way already covers this change.
    if (entry.fresh_paint_restore != 0) return;
    GtkWidget* view = GTK_WIDGET(entry.view);
    GtkAllocation now;
    gtk_widget_get_allocation(view, &now);
    if (now.height < 2) return;
    // Only the view's allocation changes, never a size request: a request
    // would reach the fixed-size window, which then keeps the changed size.
    GtkAllocation shorter = now;
    shorter.height -= 1;
    gtk_widget_size_allocate(view, &shorter);
    entry.fresh_paint_restore = g_timeout_add(kRestoreMs, restore_size, &entry);
}

void on_request(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.view == nullptr) return;
    GCharPtr what(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
    const std::string_view request = what ? what.get() : "";
    if (request == "moving")
        set_compositing(entry.view, true);
    else if (request == "still")
        set_compositing(entry.view, false);
    else if (!compositing(entry.view))
        refresh_store(entry);  // composited painting leaves nothing stale
}

}  // namespace

void cancel_fresh_paint(WindowEntry& entry) {
    if (entry.fresh_paint_restore != 0) g_source_remove(entry.fresh_paint_restore);
    entry.fresh_paint_restore = 0;
}

void install_fresh_paint(WindowEntry& entry, WebKitUserContentManager* content) {
    add_app_script(content, entry.session->config.scheme, kWatcher);
    webkit_user_content_manager_register_script_message_handler(content, kHandler);
    g_signal_connect(content, (std::string("script-message-received::") + kHandler).c_str(), G_CALLBACK(on_request),
                     &entry);
}

}  // namespace shell::gtk
