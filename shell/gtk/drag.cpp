/*
 * Lets the page start a window move although its request arrives after the mouse press itself.
 * track_presses records the latest primary press in the entry, and start_drag uses that record
 * once, provided the button is still down.
 */
#include "drag.hpp"

namespace shell::gtk {
namespace {

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    // GDK reports double and triple clicks as extra events of other types, which leave the record
    // as it is.
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
        entry.last_press = {true, event->button, event->time, event->x_root, event->y_root};
    return FALSE;  // the page still receives the press
}

gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    // Releasing a different button does not end the recorded press.
    if (event->button == entry.last_press.button) entry.last_press.valid = false;
    return FALSE;
}

GdkModifierType button_mask(guint button) {
    switch (button) {
        case 1: return GDK_BUTTON1_MASK;
        case 2: return GDK_BUTTON2_MASK;
        case 3: return GDK_BUTTON3_MASK;
        // An empty mask matches no state, so start_drag refuses for such a button.
        default: return static_cast<GdkModifierType>(0);
    }
}

}  // namespace

void track_presses(WindowEntry& entry) {
    GtkWidget* view = GTK_WIDGET(entry.view);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), &entry);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), &entry);
}

bool start_drag(WindowEntry& entry) {
    const PressRecord press = entry.last_press;
    if (!press.valid || entry.window == nullptr) return false;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(entry.window));
    if (gdk == nullptr) return false;

    // Ask the server, not our event queue: the release may not have reached us yet.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return false;
    GdkModifierType state{};
    gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &state);
    if ((state & button_mask(press.button)) == 0) return false;

    // Used up before the window manager takes over the pointer, as the view may then never see the
    // release; a second request needs a new press.
    entry.last_press.valid = false;
    gtk_window_begin_move_drag(entry.window, static_cast<gint>(press.button), static_cast<gint>(press.root_x),
                               static_cast<gint>(press.root_y), press.time);
    return true;
}

}  // namespace shell::gtk
