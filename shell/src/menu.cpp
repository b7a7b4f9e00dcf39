/*
 * Builds the default menu bar as plain data: submenus whose items pair a standard action with a
 * label and an accelerator. The product name titles the first submenu and completes its About,
 * Hide and Quit labels. The About item there carries no metadata; about_item makes one that does.
 */
#include "shell/menu.hpp"

namespace shell {
namespace {

// Leaves the metadata unset; an item without a shortcut, such as "Zoom", gets an empty
// accelerator.
ActionItem action(StandardAction a, std::string text, std::string accelerator = {}) {
    return ActionItem{a, std::move(text), std::move(accelerator), std::nullopt};
}

}  // namespace

Menu default_menu(const std::string& product_name) {
    Menu menu;
    menu.items.emplace_back(Submenu{product_name,
                                    {action(StandardAction::About, "About " + product_name), Separator{},
                                     action(StandardAction::Services, "Services"), Separator{},
                                     action(StandardAction::Hide, "Hide " + product_name, "<Primary>h"),
                                     action(StandardAction::HideOthers, "Hide Others", "<Primary><Alt>h"), Separator{},
                                     action(StandardAction::Quit, "Quit " + product_name, "<Primary>q")}});
    // The Window submenu repeats this item with the same action and accelerator, so change both
    // together.
    menu.items.emplace_back(Submenu{"File", {action(StandardAction::CloseWindow, "Close Window", "<Primary>w")}});
    menu.items.emplace_back(Submenu{
        "Edit",
        {action(StandardAction::Undo, "Undo", "<Primary>z"), action(StandardAction::Redo, "Redo", "<Primary><Shift>z"),
         Separator{}, action(StandardAction::Cut, "Cut", "<Primary>x"),
         action(StandardAction::Copy, "Copy", "<Primary>c"), action(StandardAction::Paste, "Paste", "<Primary>v"),
         action(StandardAction::SelectAll, "Select All", "<Primary>a")}});
    menu.items.emplace_back(
        Submenu{"View", {action(StandardAction::Fullscreen, "Enter Full Screen", "<Primary><Super>f")}});
    menu.items.emplace_back(
        Submenu{"Window",
                {action(StandardAction::Minimize, "Minimize", "<Primary>m"), action(StandardAction::Maximize, "Zoom"),
                 Separator{}, action(StandardAction::CloseWindow, "Close Window", "<Primary>w")}});
    menu.items.emplace_back(Submenu{"Help", {}});
    return menu;
}

// Builds the item directly because action() sets the metadata to nullopt; the accelerator stays
// empty.
ActionItem about_item(std::string title, AboutMetadata metadata) {
    return ActionItem{StandardAction::About, std::move(title), {}, std::move(metadata)};
}

}  // namespace shell
