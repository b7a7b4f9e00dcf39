// A display-free model of the application menu. The backend turns it into
// real menus; the program builds and edits it like any other value.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

// The system's standard actions, each with its standard text and key.
enum class StandardAction {
    About,
    Services,
    Hide,
    HideOthers,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Fullscreen,
    Minimize,
    Maximize,
};

struct AboutMetadata {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> copyright;
    std::optional<std::string> credits;
};

struct Separator {};

struct ActionItem {
    StandardAction action;
    std::string text;                    // the standard text, or the program's own for About
    std::string accelerator;             // GTK accelerator syntax, empty for none
    std::optional<AboutMetadata> about;  // only for About
};

// An on/off item of the program's own. Its state lives outside the program
// (a file, a setting), so the backend asks `checked` again each time the menu
// is about to show, and calls `set` with the wanted state when it is chosen.
struct CheckItem {
    std::string id;  // unique among the check items; lower case and hyphens
    std::string text;
    std::function<bool()> checked;
    std::function<std::expected<void, std::string>(bool)> set;
    std::function<bool()> enabled;  // empty: always enabled
};

struct Submenu;
using MenuItem = std::variant<Separator, ActionItem, CheckItem, Submenu>;

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

struct Menu {
    std::vector<MenuItem> items;  // top level
};

// The standard six-submenu menu bar: application, File, Edit, View, Window, Help.
Menu default_menu(const std::string& product_name);

// A standard About item with the given title and metadata.
ActionItem about_item(std::string title, AboutMetadata metadata);

}  // namespace shell
