/*
 * Shows the page's script dialogs as GTK message boxes that do not block the caller. The signal
 * handler takes a reference on the dialog, hangs it on the box and returns at once; the response
 * handler later writes the person's choice into the dialog and destroys the box. That destruction
 * closes the dialog, which lets the page go on.
 */
#include "script_dialog.hpp"

namespace shell::gtk {
namespace {

// Both are object data on the box, so the response handler needs no user data; the entry is there
// for a prompt only.
constexpr const char* kScriptDialogKey = "shell-script-dialog";
constexpr const char* kPromptEntryKey = "shell-prompt-entry";

// Runs when the box is destroyed, whichever way: the page waits until then.
void close_and_release(gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    // Closing comes first, as the unref may free the dialog.
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

void answer(GtkDialog* box, gint response, gpointer) {
    auto* dialog = static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(box), kScriptDialogKey));
    // Escape and the box's close button arrive as GTK_RESPONSE_DELETE_EVENT, so they count as a
    // refusal just like Cancel.
    const bool accepted = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // Left unset, the page's prompt() answers null, as for Cancel.
            if (accepted) {
                auto* field = GTK_ENTRY(g_object_get_data(G_OBJECT(box), kPromptEntryKey));
                webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(field));
            }
            break;
        case WEBKIT_SCRIPT_DIALOG_ALERT: break;
    }
    // Has to come last: it drops the object data, and with it the reference that keeps `dialog`
    // usable above.
    gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean show_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto& entry = *static_cast<WindowEntry*>(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    // The page's text goes through "%s", so a percent sign in it is not read as a format.
    GtkWidget* box = gtk_message_dialog_new(
        entry.window, GTK_DIALOG_DESTROY_WITH_PARENT, alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
        alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), entry.session->config.product_name.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        GtkWidget* field = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(field), webkit_script_dialog_prompt_get_default_text(dialog));
        // Enter in the field then chooses the default response, OK.
        gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))), field);
        g_object_set_data(G_OBJECT(box), kPromptEntryKey, field);
    }
    // The reference keeps the dialog alive after this handler returns. If the parent window takes
    // the box down with it, no response is needed for the release to run.
    g_object_set_data_full(G_OBJECT(box), kScriptDialogKey, webkit_script_dialog_ref(dialog), close_and_release);
    g_signal_connect(box, "response", G_CALLBACK(answer), nullptr);
    gtk_widget_show_all(box);
    if (GtkWidget* field = GTK_WIDGET(g_object_get_data(G_OBJECT(box), kPromptEntryKey))) gtk_widget_grab_focus(field);
    // TRUE tells WebKit that the dialog is handled, so it shows none of its own.
    return TRUE;
}

}  // namespace

// The entry is passed by address and must outlive the view's signals.
void handle_script_dialogs(WindowEntry& entry) {
    g_signal_connect(entry.view, "script-dialog", G_CALLBACK(show_script_dialog), &entry);
}

}  // namespace shell::gtk
