#include "main_window.hpp"

#include <chrono>
#include <string>

#include "app_menu.hpp"
#include "attention.hpp"
#include "bridge.hpp"
#include "drag.hpp"
#include "fresh_paint.hpp"
#include "input_shape.hpp"
#include "origin.hpp"
#include "script_dialog.hpp"
#include "timing.hpp"
#include "window_check.hpp"
#include "window_fit.hpp"
#include "window_functions.hpp"

namespace shell::gtk {
namespace {

GdkRGBA to_gdk(const Rgba& c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// With an RGBA visual and an app-paintable window, GTK leaves the window's
// pixels to us: paint the configured background (transparent) so that only
// the page's own paint shows.
gboolean paint_background(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto& entry = *static_cast<WindowEntry*>(data);
    const Rgba& c = entry.config.background;
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    (void)widget;
    return FALSE;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    const auto& session = *static_cast<const Session*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // The window shows the app and nothing else.
            if (uri != nullptr && is_app_uri(session.config.scheme, uri))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
        default: return FALSE;
    }
}

// The monitor the person works on: the one under the pointer, else the
// primary one.
GdkMonitor* current_monitor(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        if (GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y)) return under;
    }
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

// The fixed inner size, shrunk to the monitor's work area where that is
// smaller (a small screen, a large scale) so that nothing of the page lies
// off screen; centred on the work area when the window is to be centred.
void place_window(GtkWindow* window, GtkWidget* view, const WindowConfig& config) {
    GdkMonitor* monitor = current_monitor(GTK_WIDGET(window));
    GdkRectangle area{};
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    const Box fitted = fit_to_work_area(config.width, config.height, {area.x, area.y, area.width, area.height});
    gtk_widget_set_size_request(view, fitted.width, fitted.height);
    gtk_window_set_default_size(window, fitted.width, fitted.height);
    if (config.centered && monitor != nullptr) {
        gtk_window_set_position(window, GTK_WIN_POS_NONE);
        gtk_window_move(window, fitted.x, fitted.y);
    }
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean show_app_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (entry.popup_menu == nullptr) return TRUE;
    refresh_menu_states(*entry.session);
    gtk_menu_popup_at_pointer(GTK_MENU(entry.popup_menu), event);
    return TRUE;  // never WebKit's own menu (it offers reload and inspection)
}

// Checked every second against real time, not waited for with one long
// timeout: GLib's timeouts stop while the machine is suspended, and a clock
// that went blank before the night must be back right after the wake.
gboolean reload_later(gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    if (CrashRecovery::Clock::now() < entry.reload_due) return G_SOURCE_CONTINUE;
    entry.pending_reload = 0;
    if (entry.view != nullptr) webkit_web_view_reload(entry.view);
    return G_SOURCE_REMOVE;
}

void reload_after_crash(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const auto wait = entry.crash_recovery.crashed(CrashRecovery::Clock::now());
    if (wait == CrashRecovery::Clock::duration::zero()) {
        g_warning("web process ended (reason %d); loading the page again", static_cast<int>(reason));
        webkit_web_view_reload(view);
        return;
    }
    // A page that keeps crashing is not restarted in a loop, but an alarm
    // clock left blank for good rings nothing: try again after a while.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    g_warning("web process ended (reason %d) again; loading the page again in %lld s", static_cast<int>(reason),
              static_cast<long long>(seconds));
    if (entry.pending_reload == 0) {
        entry.reload_due = CrashRecovery::Clock::now() + wait;
        entry.pending_reload = g_timeout_add_seconds(1, reload_later, &entry);
    }
}

void forget_window(GtkWidget*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    cancel_fresh_paint(entry);
    end_attention(entry);
    cancel_input_shape(entry);
    if (entry.pending_reload != 0) g_source_remove(entry.pending_reload);
    entry.pending_reload = 0;
    entry.window = nullptr;
    entry.view = nullptr;
    entry.popup_menu = nullptr;
}

void apply_web_settings(WebKitSettings* settings, const WindowConfig& config) {
    g_object_set(settings, "enable-javascript", static_cast<gboolean>(config.javascript), "enable-developer-extras",
                 static_cast<gboolean>(config.devtools), "media-playback-requires-user-gesture", FALSE,
                 "enable-webaudio", TRUE, "javascript-can-open-windows-automatically", FALSE, nullptr);
    webkit_settings_set_hardware_acceleration_policy(settings, config.hardware_acceleration
                                                                   ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Alarms and their snooze timers must keep time while the window is
    // minimised: no slowing of a hidden page's timers.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

WebKitWebView* make_view(Session& session, WindowEntry& entry) {
    const WindowConfig& config = entry.config;
    auto content = adopt(webkit_user_content_manager_new());
    install_bridge(entry, content.get());
    // Software painting keeps stale pixels where the page turns transparent.
    if (!config.hardware_acceleration) install_fresh_paint(entry, content.get());
    if (config.transparent) install_input_shape(entry, content.get());
    if (timing_requested()) install_timing_probe(content.get(), session.config.scheme);

    auto settings = adopt(webkit_settings_new());
    apply_web_settings(settings.get(), config);
    // Without this an AudioContext stays suspended until the first click, so
    // an alarm ringing on its own would be silent.
    auto policies = adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", session.context.get(), "user-content-manager",
                                     content.get(), "settings", settings.get(), "website-policies", policies.get(),
                                     "is-ephemeral", static_cast<gboolean>(config.incognito), nullptr));
    // The page's size is fixed by the window: zoom stays at 100 %. WebKitGTK
    // binds no zoom keys of its own, so there are none to switch off.
    webkit_web_view_set_zoom_level(view, 1.0);
    const GdkRGBA background = to_gdk(config.background);
    webkit_web_view_set_background_color(view, &background);
    // Dropped files would otherwise make WebKit try to open them; the page
    // takes no drops, so the shell keeps them away from it.
    if (config.drag_drop_handler) gtk_drag_dest_unset(GTK_WIDGET(view));

    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), &session);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(show_app_menu), &entry);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(reload_after_crash), &entry);
    return view;
}

void apply_window_settings(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    if (config.visible_on_all_workspaces)
        gtk_window_stick(window);
    else
        gtk_window_unstick(window);
    if (config.maximized)
        gtk_window_maximize(window);
    else
        gtk_window_unmaximize(window);
    if (config.fullscreen)
        gtk_window_fullscreen(window);
    else
        gtk_window_unfullscreen(window);
    gtk_window_set_position(window, config.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_default_size(window, config.width, config.height);

    if (!config.shadow) {
        // Client-side decorations draw their shadow in the "decoration" node;
        // a frameless window has none, and this keeps it so if themes differ.
        const auto css = adopt(gtk_css_provider_new());
        gtk_css_provider_load_from_data(css.get(), "decoration { box-shadow: none; margin: 0; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

}  // namespace

std::expected<WindowEntry*, std::string> open_window(Session& session, const WindowConfig& config) {
    if (auto usable = check_window_config(config); !usable) return std::unexpected(usable.error());
    if (session.windows.contains(config.label))
        return std::unexpected("a window labelled " + config.label + " already exists");

    auto owned = std::make_unique<WindowEntry>();
    WindowEntry& entry = *owned;
    entry.session = &session;
    entry.config = config;

    GtkWidget* widget = gtk_application_window_new(session.app.get());
    auto* window = GTK_WINDOW(widget);
    // The menu lives in the application menu and the right-click popup; a
    // menu bar inside the frameless panel would spoil the clock face.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), FALSE);
    entry.window = window;

    if (config.transparent) {
        // The visual must be chosen before the window is realised.
        GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
        if (visual != nullptr) gtk_widget_set_visual(widget, visual);
        gtk_widget_set_app_paintable(widget, TRUE);
        g_signal_connect(widget, "draw", G_CALLBACK(paint_background), &entry);
    }
    apply_window_settings(window, config);
    offer_window_functions(entry);

    entry.view = make_view(session, entry);
    // A fixed inner size: the view asks for exactly its size and a
    // non-resizable window takes its request as both minimum and maximum.
    place_window(window, GTK_WIDGET(entry.view), config);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry.view));
    track_presses(entry);
    handle_script_dialogs(entry);
    follow_attention(entry);
    entry.popup_menu = make_popup_menu(session, window);
    g_signal_connect(widget, "destroy", G_CALLBACK(forget_window), &entry);

    webkit_web_view_load_uri(entry.view, entry_uri(session.config.scheme, config.url).c_str());
    if (config.visible) {
        gtk_widget_show_all(widget);
        if (config.focus) {
            gtk_widget_grab_focus(GTK_WIDGET(entry.view));
            gtk_window_present(window);
        }
    }
    session.windows.emplace(config.label, std::move(owned));
    return &entry;
}

}  // namespace shell::gtk
