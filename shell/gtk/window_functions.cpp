/*
 * Turns the configuration's close, minimise and maximise flags into a hint on the GDK window, set
 * when that window comes into being.
 */
#include "window_functions.hpp"

namespace shell::gtk {
namespace {

void on_realize(GtkWidget* widget, gpointer data) {
    const WindowConfig& config = static_cast<const WindowEntry*>(data)->config;
    // GDK_FUNC_ALL together with other bits means "all but those".
    int withheld = 0;
    if (!config.closable) withheld |= GDK_FUNC_CLOSE;
    if (!config.minimizable) withheld |= GDK_FUNC_MINIMIZE;
    if (!config.maximizable) withheld |= GDK_FUNC_MAXIMIZE;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // With nothing withheld, GDK's defaults stay untouched.
    if (withheld != 0 && gdk != nullptr)
        gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GDK_FUNC_ALL | withheld));
}

}  // namespace

void offer_window_functions(WindowEntry& entry) {
    // Runs after GTK's own realize step, which creates the GDK window used here.
    g_signal_connect_after(entry.window, "realize", G_CALLBACK(on_realize), &entry);
}

}  // namespace shell::gtk
