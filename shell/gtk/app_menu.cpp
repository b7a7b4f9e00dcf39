/*
 * Turns session.menu into a GTK menu model plus one application action per distinct command,
 * joined by name: an item refers to "app.<name>" and GTK activates the action registered under
 * that name. Standard commands arrive in on_activate and work on the active window; check items
 * arrive in on_toggle and call the item's own callbacks. The signal handlers receive raw pointers
 * to bindings owned by the session, so those must live as long as the actions can fire.
 * install_app_menu has to run before a popup is made or states are refreshed.
 */
#include "app_menu.hpp"

#include <map>
#include <string>

#include "about_dialog.hpp"
#include "menu_actions.hpp"
#include "window_ops.hpp"

namespace shell::gtk {
namespace {

// Finds the session's entry for the window GTK calls active. When GTK names none, the first entry
// that still has a window is used; when the active window is not one of the session's, the result
// is null.
WindowEntry* active_entry(Session& session) {
    GtkWindow* active = gtk_application_get_active_window(session.app.get());
    for (auto& [label, entry] : session.windows)
        if (entry->window != nullptr && (active == nullptr || entry->window == active)) return entry.get();
    return nullptr;
}

// Does nothing without an entry or a view, so the editing cases in on_activate need no checks of
// their own.
void edit(WindowEntry* entry, const char* command) {
    if (entry != nullptr && entry->view != nullptr) webkit_web_view_execute_editing_command(entry->view, command);
}

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
    // The binding belongs to session.actions and was connected in add_action.
    const auto& binding = *static_cast<ActionBinding*>(data);
    Session& session = *binding.session;
    WindowEntry* entry = active_entry(session);
    GtkWindow* window = entry != nullptr ? entry->window : nullptr;
    switch (binding.action) {
        // An item without metadata opens a dialog whose fields are left unset.
        case StandardAction::About: show_about_dialog(window, binding.about.value_or(AboutMetadata{})); break;
        case StandardAction::Quit: g_application_quit(G_APPLICATION(session.app.get())); break;
        case StandardAction::CloseWindow:
            if (window != nullptr) close_window_soon(window);
            break;
        case StandardAction::Hide:  // no application hiding on X11: the nearest is minimising
        case StandardAction::Minimize:
            if (window != nullptr) gtk_window_iconify(window);
            break;
        case StandardAction::Maximize:
            if (window != nullptr) {
                if (gtk_window_is_maximized(window))
                    gtk_window_unmaximize(window);
                else
                    gtk_window_maximize(window);
            }
            break;
        case StandardAction::Fullscreen:
            if (window != nullptr) {
                // The fullscreen state is read from the GDK window, which is null until the widget
                // is realized; a null one counts as not fullscreen, so the window goes fullscreen.
                GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                if (gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0)
                    gtk_window_unfullscreen(window);
                else
                    gtk_window_fullscreen(window);
            }
            break;
        case StandardAction::Undo: edit(entry, WEBKIT_EDITING_COMMAND_UNDO); break;
        case StandardAction::Redo: edit(entry, WEBKIT_EDITING_COMMAND_REDO); break;
        case StandardAction::Cut: edit(entry, WEBKIT_EDITING_COMMAND_CUT); break;
        case StandardAction::Copy: edit(entry, WEBKIT_EDITING_COMMAND_COPY); break;
        case StandardAction::Paste: edit(entry, WEBKIT_EDITING_COMMAND_PASTE); break;
        case StandardAction::SelectAll: edit(entry, WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
        // Choosing either of these two has no effect.
        case StandardAction::Services:
        case StandardAction::HideOthers: break;
    }
}

// A failed check item is told to the user without blocking the window: the
// clock keeps ticking while the message is open.
void show_failure(Session& session, const CheckItem& item, const std::string& reason) {
    WindowEntry* entry = active_entry(session);
    GtkWidget* dialog =
        gtk_message_dialog_new(entry != nullptr ? entry->window : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                               GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "“%s” could not be changed", item.text.c_str());
    // The reason goes through "%s" so that a percent sign in it is not read as a format directive.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), session.config.product_name.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

// Copies the item's present state onto its GTK action. A missing enabled callback means available,
// a missing checked callback means unchecked.
void show_state(CheckBinding& binding) {
    g_simple_action_set_enabled(binding.action, !binding.item.enabled || binding.item.enabled());
    // The action takes over the new variant's floating reference, so there is nothing to release.
    g_simple_action_set_state(binding.action, g_variant_new_boolean(binding.item.checked && binding.item.checked()));
}

void on_toggle(GSimpleAction*, GVariant*, gpointer data) {
    auto& binding = *static_cast<CheckBinding*>(data);
    // The target is the opposite of what the item reports now, not of the mark on screen. If the
    // menu shows it off but it was switched on elsewhere, this click switches it off.
    const bool wanted = !(binding.item.checked && binding.item.checked());
    if (binding.item.set) {
        if (auto done = binding.item.set(wanted); !done) show_failure(*binding.session, binding.item, done.error());
    }
    // Read back after success and failure alike, so the mark shows what took effect and not what
    // was asked for.
    show_state(binding);
}

// Walks the menu items once, registering actions and building the model as it goes. One instance
// serves the whole menu, submenus included, so the accelerators of every level gather in one map.
struct ModelBuilder {
    Session& session;
    std::map<std::string, std::string> accelerators;  // action -> first key given

    // An action that appears in several items is registered once and they share it; the first
    // item's About metadata is the one kept.
    void add_action(const ActionItem& item) {
        const std::string name(action_name(item.action));
        GActionMap* map = G_ACTION_MAP(session.app.get());
        if (g_action_map_lookup_action(map, name.c_str()) == nullptr) {
            // Allocated on the heap because the signal holds its address: moving the unique_ptr
            // into the session leaves the binding where it is.
            auto binding = std::make_unique<ActionBinding>(ActionBinding{&session, item.action, item.about});
            const auto action = adopt(g_simple_action_new(name.c_str(), nullptr));
            g_simple_action_set_enabled(action.get(), action_available(item.action));
            g_signal_connect(action.get(), "activate", G_CALLBACK(on_activate), binding.get());
            g_action_map_add_action(map, G_ACTION(action.get()));
            session.actions.push_back(std::move(binding));
        }
        // Done for repeated actions too. The first non-empty key stays: Copy listed with Ctrl+C
        // and later with Ctrl+Insert keeps Ctrl+C.
        if (!item.accelerator.empty()) accelerators.try_emplace(name, item.accelerator);
    }

    void add_check(const CheckItem& item) {
        GActionMap* map = G_ACTION_MAP(session.app.get());
        // Check ids share one set of names with the standard actions. An id already taken gets no
        // binding, and its menu item then drives the action registered first.
        if (g_action_map_lookup_action(map, item.id.c_str()) != nullptr) return;
        auto binding = std::make_unique<CheckBinding>(CheckBinding{&session, item, nullptr});
        // A boolean state and no parameter: GTK shows the item with a check mark.
        const auto action = adopt(g_simple_action_new_stateful(item.id.c_str(), nullptr, g_variant_new_boolean(FALSE)));
        // With a handler connected, GLib no longer flips a boolean state by itself; on_toggle
        // decides what the state becomes.
        g_signal_connect(action.get(), "activate", G_CALLBACK(on_toggle), binding.get());
        g_action_map_add_action(map, G_ACTION(action.get()));
        // The map holds the action from here on; the binding only points at it.
        binding->action = action.get();
        // Needs binding->action, set just above, and replaces the provisional FALSE with the
        // item's real state.
        show_state(*binding);
        session.check_items.push_back(std::move(binding));
    }

    // Separators become GMenu sections, which GTK draws with a line between them. A, B, separator,
    // separator, C gives two sections, A with B and C alone. Submenus are built by recursion.
    GObjectPtr<GMenu> build(const std::vector<MenuItem>& items) {
        auto menu = adopt(g_menu_new());
        auto section = adopt(g_menu_new());
        // Empty sections are dropped, so leading, trailing or doubled separators leave no trace.
        // The menu keeps its own reference to an appended section, which lets the variable move on
        // to a fresh one.
        auto close_section = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
                g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
            section = adopt(g_menu_new());
        };
        for (const MenuItem& item : items) {
            if (std::holds_alternative<Separator>(item)) {
                close_section();
            } else if (const auto* action = std::get_if<ActionItem>(&item)) {
                add_action(*action);
                // "app." is the prefix under which GTK looks up actions of the application.
                const std::string detailed = "app." + std::string(action_name(action->action));
                const auto entry = adopt(g_menu_item_new(action->text.c_str(), detailed.c_str()));
                if (!action->accelerator.empty())
                    g_menu_item_set_attribute(entry.get(), "accel", "s", action->accelerator.c_str());
                g_menu_append_item(section.get(), entry.get());
            } else if (const auto* check = std::get_if<CheckItem>(&item)) {
                add_check(*check);
                const std::string detailed = "app." + check->id;
                const auto entry = adopt(g_menu_item_new(check->text.c_str(), detailed.c_str()));
                g_menu_append_item(section.get(), entry.get());
            } else {
                // Submenu is the alternative left over; std::get throws if MenuItem gains another
                // kind that is not handled above.
                const auto& sub = std::get<Submenu>(item);
                const auto child = build(sub.items);
                g_menu_append_submenu(section.get(), sub.title.c_str(), G_MENU_MODEL(child.get()));
            }
        }
        // The last group has no separator after it; without this call its items would be lost.
        close_section();
        return menu;
    }
};

}  // namespace

void install_app_menu(Session& session) {
    ModelBuilder builder{session, {}};
    // release and adopt pass the one reference on under the base type, so the count stays right.
    session.menu_model = adopt(G_MENU_MODEL(builder.build(session.menu.items).release()));
    for (const auto& [name, accel] : builder.accelerators) {
        const std::string detailed = "app." + name;
        // GTK expects the list of keys to end in a null pointer.
        const char* accels[] = {accel.c_str(), nullptr};
        gtk_application_set_accels_for_action(session.app.get(), detailed.c_str(), accels);
    }
    gtk_application_set_menubar(session.app.get(), session.menu_model.get());
}

void refresh_menu_states(Session& session) {
    for (auto& binding : session.check_items) show_state(*binding);
}

GtkWidget* make_popup_menu(Session& session, GtkWindow* window) {
    GtkWidget* popup = gtk_menu_new_from_model(session.menu_model.get());
    // Attaching is what lets the popup's items find the "app." actions, through the window they
    // belong to.
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(window), nullptr);
    return popup;
}

}  // namespace shell::gtk
