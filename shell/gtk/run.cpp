// Builder::run on GTK 3 and WebKitGTK: the backend's start and end.
#include <gtk/gtk.h>

#include <string>

#include "app_menu.hpp"
#include "attention.hpp"
#include "data_dir.hpp"
#include "engine_processes.hpp"
#include "main_window.hpp"
#include "session.hpp"
#include "shell/app.hpp"
#include "web_context.hpp"

namespace shell {
namespace {

using gtk::GObjectPtr;
using gtk::Session;

GObjectPtr<GdkPixbuf> icon_from_rgba(const AppConfig& config) {
    const int size = config.default_icon_size;
    if (size <= 0 || config.default_icon_rgba.size() != static_cast<std::size_t>(size) * size * 4) return nullptr;
    // The bytes live in the executable for the whole run; the pixbuf borrows them.
    return gtk::adopt(gdk_pixbuf_new_from_data(config.default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size,
                                               size * 4, nullptr, nullptr));
}

void fail_setup(Session& session, const std::string& description) {
    session.setup_error = "Failed to setup app: " + description;
    g_application_quit(G_APPLICATION(session.app.get()));
}

void on_startup(GApplication*, gpointer data) {
    auto& session = *static_cast<Session*>(data);
    gtk::install_app_menu(session);
    gtk::install_attention_actions(session);
}

// Said plainly and on screen, not only on a terminal nobody reads: a clock
// that silently shows no alarms rings nothing in the morning.
void tell_storage_unreadable(Session& session) {
    GtkWindow* parent = session.windows.empty() ? nullptr : session.windows.begin()->second->window;
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "Your alarms could not be loaded");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "The folder where %s keeps its alarms cannot be written, and no private copy of it could be made "
        "(%s). The clock runs, but the alarms you saved will not ring until that folder can be written again.",
        session.config.product_name.c_str(), session.storage_unreadable->c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Alarms not loaded");
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void on_activate(GApplication*, gpointer data) {
    auto& session = *static_cast<Session*>(data);
    if (session.context) {
        // Another start of the program asked this one to show itself.
        for (auto& [label, entry] : session.windows)
            if (entry->window != nullptr) gtk_window_present(entry->window);
        return;
    }
    session.context = gtk::make_web_context(session);
    for (const WindowConfig& window : session.config.windows) {
        auto opened = gtk::open_window(session, window);
        if (!opened) return fail_setup(session, opened.error());
    }
    if (session.storage_unreadable) tell_storage_unreadable(session);
    if (session.setup) {
        std::expected<void, std::string> done;
        try {
            done = session.setup();
        } catch (const std::exception& error) {
            done = std::unexpected(std::string(error.what()));
        }
        if (!done) return fail_setup(session, done.error());
    }
}

// Tear the windows down inside the loop so WebKit can end its web and
// network processes before this process exits.
void close_everything(Session& session) {
    for (auto& [label, entry] : session.windows)
        if (entry->window != nullptr) gtk_widget_destroy(GTK_WIDGET(entry->window));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    session.windows.clear();
    session.context.reset();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The network process may still write website data into a private copy
    // of the storage as it goes: a copy removed before it ended can be left
    // behind with what it wrote last.
    if (session.storage_copy) gtk::wait_for_children(gtk::kEngineProcessPrefix, std::chrono::seconds(5));
    // The run ends by exit(), which leaves the session's members in place.
    session.storage_copy.reset();
}

}  // namespace

std::expected<void, std::string> Builder::run(AppConfig config, EmbeddedAssets assets) {
    if (config.scheme.empty()) return std::unexpected("the configuration names no URL scheme for the page");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return std::unexpected(std::string("failed to initialise GTK: cannot open display ") +
                               (display != nullptr && *display != '\0' ? display : "(DISPLAY not set)"));
    }

    Menu menu;
    if (menu_) {
        auto built = menu_(config);
        if (!built) return std::unexpected(built.error());
        menu = std::move(*built);
    } else {
        menu = default_menu(config.product_name);
    }

    Session session;
    session.config = std::move(config);
    session.assets = std::move(assets);
    session.commands = handler_;
    session.plugins = plugins_;
    session.setup = setup_;
    session.menu = std::move(menu);

    g_set_prgname(gtk::data_folder_name(session.config.product_name).c_str());
    if (!session.config.product_name.empty()) g_set_application_name(session.config.product_name.c_str());
    session.icon = icon_from_rgba(session.config);
    if (session.icon) gtk_window_set_default_icon(session.icon.get());

    const char* id =
        g_application_id_is_valid(session.config.identifier.c_str()) ? session.config.identifier.c_str() : nullptr;
    // One instance per session: a second start hands its activation to the
    // running one over the session bus and ends with status 0. Without a
    // session bus GApplication cannot see other instances and runs as usual.
    session.app = gtk::adopt(gtk_application_new(id, G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(session.app.get(), "startup", G_CALLBACK(on_startup), &session);
    g_signal_connect(session.app.get(), "activate", G_CALLBACK(on_activate), &session);

    // No command-line arguments reach GApplication: the program reads none.
    const int status = g_application_run(G_APPLICATION(session.app.get()), 0, nullptr);
    close_everything(session);
    if (session.setup_error) return std::unexpected(*session.setup_error);
    if (status != 0) return std::unexpected("the application ended with status " + std::to_string(status));
    return {};
}

}  // namespace shell
