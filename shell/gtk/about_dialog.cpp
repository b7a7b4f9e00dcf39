#include "about_dialog.hpp"

namespace shell::gtk {

void show_about_dialog(GtkWindow* parent, const AboutMetadata& about) {
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
    if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
    if (about.version) gtk_about_dialog_set_version(dialog, about.version->c_str());
    if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
    // The credits carry the licence text; the dialog shows it behind its
    // License button, wrapped to the dialog's width.
    if (about.credits) {
        gtk_about_dialog_set_license(dialog, about.credits->c_str());
        gtk_about_dialog_set_wrap_license(dialog, TRUE);
    }
    if (parent != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(GTK_WIDGET(dialog));
}

}  // namespace shell::gtk
