// Everything the running backend holds for one application run.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_queue.hpp"
#include "crash_recovery.hpp"
#include "gobject_ptr.hpp"
#include "read_only_storage.hpp"
#include "shell/app.hpp"
#include "shell/config.hpp"
#include "shell/menu.hpp"

namespace shell::gtk {

// The last primary-button press on a web view: a drag the page asks for
// afterwards starts from it.
struct PressRecord {
    bool valid = false;
    guint button = 0;
    guint32 time = 0;
    double root_x = 0;
    double root_y = 0;
};

struct Session;

struct WindowEntry {
    Session* session = nullptr;
    WindowConfig config;
    GtkWindow* window = nullptr;      // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;    // child of window
    GtkWidget* popup_menu = nullptr;  // attached to window, destroyed with it
    PressRecord last_press;
    CrashRecovery crash_recovery;
    guint pending_reload = 0;  // GLib source of a reload put off after repeated crashes
    CrashRecovery::Clock::time_point reload_due{};
    guint fresh_paint_restore = 0;  // pending size restore of a store refresh
    bool attention = false;         // the page's title asks for attention now
    unsigned attention_round = 0;   // counts beginnings, so late answers of an old one are dropped
    guint attention_withdraw = 0;   // pending second withdrawal of the notification
    bool shape_pending = false;     // a picture of the page for the window's shape is being taken
    bool shape_again = false;       // the page changed meanwhile: take another
};

// One menu action with what it needs when activated.
struct ActionBinding {
    Session* session = nullptr;
    StandardAction action{};
    std::optional<AboutMetadata> about;
};

// One check item of the program's own with its stateful action.
struct CheckBinding {
    Session* session = nullptr;
    CheckItem item;
    GSimpleAction* action = nullptr;  // owned by the application's action map
};

struct Session {
    AppConfig config;
    EmbeddedAssets assets;
    CommandHandler commands;
    std::vector<Plugin> plugins;
    SetupHook setup;
    Menu menu;

    GObjectPtr<GtkApplication> app;
    // Local storage that cannot be written: the page is kept from changing
    // it, and WebKit reads this private copy (removed after the context).
    bool storage_read_only = false;
    std::optional<OwnedFolder> storage_copy;
    // Why neither the data folder nor a copy of it can be read, if so.
    std::optional<std::string> storage_unreadable;
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<GMenuModel> menu_model;
    GObjectPtr<GdkPixbuf> icon;
    std::vector<std::unique_ptr<ActionBinding>> actions;
    std::vector<std::unique_ptr<CheckBinding>> check_items;
    std::map<std::string, std::unique_ptr<WindowEntry>> windows;

    // Set when the set-up stage inside the event loop fails.
    std::optional<std::string> setup_error;

    // Runs the program's commands off the main thread, one at a time. Last,
    // so that it is closed before anything a waiting answer might reach.
    std::unique_ptr<CommandQueue> command_queue;
};

}  // namespace shell::gtk
