/*
 * Calls the user's attention to a window while its page carries a configured title. A title change
 * starts or stops the state: starting raises the window, sets the urgency hint and sends a
 * notification, and stopping takes hint and notification back. The notification's texts come from
 * a script run in the page, so they arrive later, and a round number tells whether the answer
 * still matters. Clicks come back through two application actions, which install_attention_actions
 * must register for them to work. end_attention has to run before an entry goes away, as a timer
 * may point to it.
 */
#include "attention.hpp"

#include <nlohmann/json.hpp>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <memory>
#include <string>

namespace shell::gtk {
namespace {

using nlohmann::json;

// Both names are used twice, when the actions are registered and, with "app." in front, in the
// notification. They share the application's action names with the menu, and adding an action
// under a taken name replaces the earlier one.
constexpr const char* kActionName = "page-action";
constexpr const char* kShowName = "show-attention";

// The same for every notification of one window, so a new one replaces the last and a withdrawal
// finds it.
std::string notification_id(const WindowEntry& entry) { return "attention-" + entry.config.label; }

// Notifications travel over the session bus; without one there is nobody
// to show them (and GLib would complain on every call).
bool can_notify(const Session& session) {
    return session.app && g_application_get_dbus_connection(G_APPLICATION(session.app.get())) != nullptr;
}

// Shown on the workspace the person is looking at, out of its minimised
// state, above the other windows and focused, as far as the window manager
// allows it to a window that did not just get a click.
void bring_forward(GtkWindow* window) {
    // Stays in use when the window is not an X11 one or is not yet realized.
    guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) {
        gdk_x11_window_move_to_current_desktop(gdk);
        // A server time, not "now": window managers that prevent focus
        // stealing refuse requests without a usable time.
        time = gdk_x11_get_server_time(gdk);
    }
#endif
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, time);
}

// Builds the notification from the page's details, falling back to the configuration wherever they
// say nothing usable. An empty object is a valid argument and gives the page title, no body and
// every configured button.
void send_notification(WindowEntry& entry, const json& details) {
    const AttentionConfig& attention = entry.config.attention;
    // A missing key, a value that is no string and an empty string all yield the fallback.
    const auto text = [&](const char* key, const std::string& fallback) {
        const auto found = details.find(key);
        return found != details.end() && found->is_string() && !found->get<std::string>().empty()
                   ? found->get<std::string>()
                   : fallback;
    };
    const std::string title = text("title", attention.page_title);
    const std::string body = text("body", "");

    auto notification = adopt(g_notification_new(title.c_str()));
    if (!body.empty()) g_notification_set_body(notification.get(), body.c_str());
    g_notification_set_priority(notification.get(), G_NOTIFICATION_PRIORITY_URGENT);
    // Runs when the notification itself is clicked, not one of its buttons.
    g_notification_set_default_action(notification.get(), (std::string("app.") + kShowName).c_str());
    if (!entry.session->config.identifier.empty()) {
        auto icon = adopt(g_themed_icon_new(entry.session->config.identifier.c_str()));
        g_notification_set_icon(notification.get(), icon.get());
    }
    // Only the actions the page offers now (an alarm without snooze has no
    // Snooze), in the configured order; without a list, all of them.
    const auto offered = details.find("actions");
    for (const NotificationAction& action : attention.actions) {
        // With Snooze and Stop configured, a list holding just "stop" leaves the Stop button; an
        // empty list leaves no buttons, while something other than a list leaves both.
        const bool listed = offered == details.end() || !offered->is_array() ||
                            std::find(offered->begin(), offered->end(), json(action.id)) != offered->end();
        if (!listed) continue;
        // The action's id travels as the button's target and reaches on_page_action as its
        // parameter.
        g_notification_add_button_with_target(notification.get(), action.label.c_str(),
                                              (std::string("app.") + kActionName).c_str(), "s", action.id.c_str());
    }
    g_application_send_notification(G_APPLICATION(entry.session->app.get()), notification_id(entry).c_str(),
                                    notification.get());
}

// What details_ready needs to judge a late answer. The entry pointer may be stale by then, so it
// is compared with the session's entries before anything is read through it.
struct DetailsRequest {
    Session* session;
    WindowEntry* entry;
    unsigned round;
};

void details_ready(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes over the request allocated in request_notification, so every way out frees it.
    const std::unique_ptr<DetailsRequest> request(static_cast<DetailsRequest*>(data));
    GError* failure = nullptr;
    auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &failure));
    const GErrorPtr error(failure);
    json details = json::object();
    if (value && jsc_value_is_string(value.get())) {
        const GCharPtr text(jsc_value_to_string(value.get()));
        // Parsing is told not to throw. Malformed text gives a discarded value, which is no object
        // and so becomes an empty one: a broken answer still leads to a notification with the
        // configured texts.
        details = json::parse(text.get(), nullptr, false);
        if (!details.is_object()) details = json::object();
    } else if (error) {
        g_warning("could not read the page's notification text: %s", error->message);
    }
    // The window may have gone, or its attention ended or begun anew, while
    // the page answered: only the current round notifies.
    for (const auto& [label, owned] : request->session->windows)
        if (owned.get() == request->entry && owned->window != nullptr && owned->attention &&
            owned->attention_round == request->round)
            send_notification(*owned, details);
}

void request_notification(WindowEntry& entry) {
    if (!can_notify(*entry.session)) return;
    const std::string& script = entry.config.attention.details_script;
    // Without a script there is nothing to wait for, so the configured texts go out at once.
    if (script.empty()) return send_notification(entry, json::object());
    // Returns before the page has answered. The request records the round as it stands now, for
    // details_ready to compare.
    webkit_web_view_evaluate_javascript(entry.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, details_ready,
                                        new DetailsRequest{entry.session, &entry, entry.attention_round});
}

gboolean withdraw_again(gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    // The source ends when this function returns, so its id is cleared first; otherwise a later
    // g_source_remove would be given an id that no longer exists.
    entry.attention_withdraw = 0;
    // If attention has begun again, the notification under this id is a current one and stays.
    if (!entry.attention && can_notify(*entry.session))
        g_application_withdraw_notification(G_APPLICATION(entry.session->app.get()), notification_id(entry).c_str());
    return G_SOURCE_REMOVE;
}

void start_asking(WindowEntry& entry) {
    entry.attention = true;
    // Raised before request_notification, so the new request carries the new number and answers to
    // older ones no longer match.
    ++entry.attention_round;
    // Cancels the second withdrawal left from the previous round. Clearing the id also lets
    // stop_asking schedule a full new delay, which it does only when none is pending.
    if (entry.attention_withdraw != 0) g_source_remove(entry.attention_withdraw);
    entry.attention_withdraw = 0;
    gtk_window_set_title(entry.window, entry.config.attention.page_title.c_str());
    gtk_window_set_urgency_hint(entry.window, TRUE);
    bring_forward(entry.window);
    request_notification(entry);
}

void stop_asking(WindowEntry& entry) {
    // Cleared first, so a script answer still under way finds the attention over and sends
    // nothing.
    entry.attention = false;
    if (entry.window != nullptr) {
        gtk_window_set_urgency_hint(entry.window, FALSE);
        gtk_window_set_title(entry.window, entry.config.title.c_str());
    }
    if (!can_notify(*entry.session)) return;
    g_application_withdraw_notification(G_APPLICATION(entry.session->app.get()), notification_id(entry).c_str());
    // GLib forgets a notification whose sending the daemon has not answered
    // yet; a second withdrawal catches one that was still on its way.
    if (entry.window != nullptr && entry.attention_withdraw == 0)
        entry.attention_withdraw = g_timeout_add_seconds(2, withdraw_again, &entry);
}

// Starts or stops on an exact match of the whole title. With "Alarm" configured, "Alarm" starts it
// and "Alarm 7:00" stops it.
void title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const char* title = webkit_web_view_get_title(view);
    const std::string& wanted = entry.config.attention.page_title;
    const bool asks = !wanted.empty() && title != nullptr && wanted == title;
    // Acts on a change of state alone, so setting the same title again neither raises the window
    // nor notifies twice.
    if (asks == entry.attention) return;
    if (asks)
        start_asking(entry);
    else
        stop_asking(entry);
}

// Passes a notification button on to the page as a DOM event. It goes to every window that is
// asking and has this id configured, since the action carries no window label.
void on_page_action(GSimpleAction*, GVariant* parameter, gpointer data) {
    auto& session = *static_cast<Session*>(data);
    const std::string id = g_variant_get_string(parameter, nullptr);
    for (auto& [label, entry] : session.windows) {
        const AttentionConfig& attention = entry->config.attention;
        // A click on a notification left over from an attention that has ended is dropped here.
        if (entry->view == nullptr || !entry->attention || attention.action_event.empty()) continue;
        bool known = false;
        for (const NotificationAction& action : attention.actions) known = known || action.id == id;
        if (!known) continue;
        // Dumping as JSON quotes and escapes both strings, making them valid script literals. For
        // the stop button the event is named "solvane-notification-action" and its detail is
        // "stop".
        const std::string script = "document.dispatchEvent(new CustomEvent(" + json(attention.action_event).dump() +
                                   ", { detail: " + json(id).dump() + " }));";
        webkit_web_view_evaluate_javascript(entry->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

// Raises the windows still asking; after the attention has ended, a click does nothing.
void on_show(GSimpleAction*, GVariant*, gpointer data) {
    auto& session = *static_cast<Session*>(data);
    for (auto& [label, entry] : session.windows)
        if (entry->window != nullptr && entry->attention) bring_forward(entry->window);
}

}  // namespace

void install_attention_actions(Session& session) {
    auto* map = G_ACTION_MAP(session.app.get());
    // The declared string type is what on_page_action relies on when it reads the parameter
    // without checking it.
    auto page_action = adopt(g_simple_action_new(kActionName, G_VARIANT_TYPE_STRING));
    g_signal_connect(page_action.get(), "activate", G_CALLBACK(on_page_action), &session);
    g_action_map_add_action(map, G_ACTION(page_action.get()));
    auto show = adopt(g_simple_action_new(kShowName, nullptr));
    g_signal_connect(show.get(), "activate", G_CALLBACK(on_show), &session);
    g_action_map_add_action(map, G_ACTION(show.get()));
}

void follow_attention(WindowEntry& entry) {
    // An empty page title switches the feature off for this window: no signal is connected, so the
    // state never begins.
    if (entry.config.attention.page_title.empty()) return;
    g_signal_connect(entry.view, "notify::title", G_CALLBACK(title_changed), &entry);
}

void end_attention(WindowEntry& entry) {
    // The timer holds a plain pointer to the entry and must not fire once the entry is gone.
    if (entry.attention_withdraw != 0) g_source_remove(entry.attention_withdraw);
    entry.attention_withdraw = 0;
    if (!entry.attention) return;
    // Makes a pending script answer drop out as well. Unlike stop_asking, this leaves the window's
    // title and hint alone and sets no second timer, which would outlast the entry.
    entry.attention = false;
    if (can_notify(*entry.session))
        g_application_withdraw_notification(G_APPLICATION(entry.session->app.get()), notification_id(entry).c_str());
}

}  // namespace shell::gtk
