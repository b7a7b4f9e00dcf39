#include "fresh_paint.hpp"

#include <string>
#include <string_view>

#include "user_script.hpp"

namespace shell::gtk {
namespace {

constexpr const char* kHandler = "__shell_fresh_paint";

// How long the view keeps the shorter allocation: long enough for WebKit to
// take the intermediate size (it then drops its store), short enough that
// the one pixel row is never seen.
constexpr guint kRestoreMs = 60;

// What the page's beat sends; a change sends an empty text.
constexpr std::string_view kBeat = "beat";

// Page side: after a class or inline style changes or a transition ends,
// once the page has painted the change (two animation frames), ask for a
// fresh store.
//
// Something that moves leaves its previous position behind in every frame.
// An animation that holds each keyframe until the next (step-end, as the
// ringing clock's shake and pulse are) changes only at its keyframes: the
// watcher then plays such animations itself, one step per fresh store. It
// pauses them and asks for a fresh store on the grid of their keyframes; the
// view's new height reaches the page as a resize, and there each animation is
// set to its next keyframe, so the new pose is painted whole into the new
// store, once, with nothing of the old one left. The step is the greatest
// common divisor of the keyframes' times. A free-running movement cannot be
// met that way; it gets a fresh store once a second (each is a whole-window
// repaint), so a smear lives at most a second.
constexpr const char* kWatcher = R"JS(
(function () {
    'use strict';
    var post = function (what) { window.webkit.messageHandlers.__shell_fresh_paint.postMessage(what || ''); };
    var FREE_BEAT_MS = 1000;
    var SHORTEST_STEP_MS = 1000 / 30;
    // How long before a keyframe the beat asks for the store whose resize
    // is to bring it: the way there and back to the window.
    var LEAD_MS = 10;
    var waiting = false;
    var timer = null;
    var beatMs = 0;
    // The held animations being stepped: { animation, origin } with origin
    // the time at which its current time was zero.
    var driven = [];
    var stepMs = 0;
    var lastStep = 0;
    function frames(animation) {
        var effect = animation.effect;
        return effect && typeof effect.getKeyframes === 'function' ? effect.getKeyframes() : [];
    }
    function moves(animation) {
        return frames(animation).some(function (frame) { return 'transform' in frame || 'translate' in frame || 'rotate' in frame; });
    }
    function holds(animation) {
        var list = frames(animation);
        return list.length > 1 && animation.effect.getComputedTiming().iterations === Infinity &&
            list.slice(0, -1).every(function (frame) { return /^(step-end|steps\(1(, *(end|jump-end))?\))$/.test(frame.easing); });
    }
    function gcd(a, b) { return b < 1 ? a : gcd(b, a % b); }
    function keyframeStep(animation) {
        var duration = animation.effect.getComputedTiming().duration;
        return frames(animation).reduce(function (step, frame) { return gcd(step, Math.round(frame.computedOffset * duration)); }, 0);
    }
    function step() {
        var now = performance.now();
        lastStep = now;
        driven.forEach(function (entry) {
            // Just past the nearest keyframe: timers are not exact.
            entry.animation.currentTime = Math.round((now - entry.origin) / stepMs) * stepMs + 1;
        });
    }
    function release() {
        var now = performance.now();
        driven.forEach(function (entry) {
            entry.animation.currentTime = now - entry.origin;
            entry.animation.play();
        });
        driven = [];
    }
    function schedule() {
        if (timer !== null) clearTimeout(timer);
        timer = null;
        if (beatMs === 0) return;
        var delay = beatMs;
        if (driven.length > 0) {
            var since = performance.now() - driven[0].origin;
            delay = (Math.floor(since / stepMs) + 1) * stepMs - since - LEAD_MS;
            // The keyframe just ahead was asked for already.
            if (delay < stepMs / 2) delay += stepMs;
        }
        timer = setTimeout(onBeat, delay);
    }
    function setBeat(ms) {
        if (ms === beatMs && (timer !== null || ms === 0)) return;
        beatMs = ms;
        schedule();
    }
    function onBeat() {
        timer = null;
        if (!checkMovement()) return;
        post('beat');
        // Should the resize not come (the view too small to shorten), the
        // animations still go on.
        if (driven.length > 0 && performance.now() - lastStep > 2 * stepMs) step();
    }
    function checkMovement() {
        var all = typeof document.getAnimations === 'function' ? document.getAnimations() : [];
        driven = driven.filter(function (entry) { return all.indexOf(entry.animation) >= 0; });
        var running = all.filter(function (animation) { return animation.playState === 'running'; });
        var held = running.filter(holds);
        if (held.some(moves) || driven.some(function (entry) { return moves(entry.animation); })) {
            var now = performance.now();
            held.forEach(function (animation) {
                driven.push({ animation: animation, origin: now - animation.currentTime });
                animation.pause();
                lastStep = now;
            });
            stepMs = Math.max(SHORTEST_STEP_MS, driven.reduce(function (s, entry) { return gcd(s, keyframeStep(entry.animation)); }, 0));
        } else {
            release();
        }
        var freeMoving = running.some(function (animation) { return moves(animation) && held.indexOf(animation) < 0; });
        setBeat(driven.length > 0 ? stepMs : freeMoving ? FREE_BEAT_MS : 0);
        return beatMs > 0;
    }
    function changed() {
        if (waiting) return;
        waiting = true;
        requestAnimationFrame(function () {
            requestAnimationFrame(function () {
                waiting = false;
                checkMovement();
                post();
            });
        });
    }
    function watch() {
        new MutationObserver(changed).observe(document.documentElement,
            { attributes: true, attributeFilter: ['class', 'style', 'hidden'], subtree: true });
        // A transition's last frame is painted over its earlier ones: where
        // it darkens or fades a pixel that is not opaque, some of the
        // earlier frames stay.
        document.addEventListener('transitionend', changed);
        window.addEventListener('resize', function () { if (driven.length > 0) step(); });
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

// Whether the view has less than the window's height: left so by a beat.
bool is_shortened(GtkWidget* view) {
    GtkWidget* window = gtk_widget_get_parent(view);
    return window != nullptr && gtk_widget_get_allocated_height(view) < gtk_widget_get_allocated_height(window);
}

void shorten(GtkWidget* view) {
    GtkAllocation shorter;
    gtk_widget_get_allocation(view, &shorter);
    shorter.height -= 1;
    // WebKit paints its new store whole and redraws the view itself; GTK's
    // own redraw of the changed allocation would draw the view once more.
    gtk_widget_set_redraw_on_allocate(view, FALSE);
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
    add_app_script(content, entry.session->config.scheme, kWatcher);
    webkit_user_content_manager_register_script_message_handler(content, kHandler);
    g_signal_connect(content, (std::string("script-message-received::") + kHandler).c_str(), G_CALLBACK(on_request),
                     &entry);
}

}  // namespace shell::gtk
