/*
 * Gives each standard menu action a fixed text name and tells which ones this backend offers; both
 * answers depend on the enum value alone.
 */
#include "menu_actions.hpp"

namespace shell::gtk {

std::string_view action_name(StandardAction action) {
    switch (action) {
        case StandardAction::About: return "about";
        case StandardAction::Services: return "services";
        case StandardAction::Hide: return "hide";
        case StandardAction::HideOthers: return "hide-others";
        case StandardAction::Quit: return "quit";
        case StandardAction::CloseWindow: return "close-window";
        case StandardAction::Undo: return "undo";
        case StandardAction::Redo: return "redo";
        case StandardAction::Cut: return "cut";
        case StandardAction::Copy: return "copy";
        case StandardAction::Paste: return "paste";
        case StandardAction::SelectAll: return "select-all";
        case StandardAction::Fullscreen: return "fullscreen";
        case StandardAction::Minimize: return "minimize";
        case StandardAction::Maximize: return "maximize";
    }
    // Reached only by a value that matches no case; without a default label, compilers can warn
    // when a new enumerator is left out above.
    return "unknown";
}

bool action_available(StandardAction action) {
    // Lists the exceptions, so a newly added action counts as available until it is named here.
    return action != StandardAction::Services && action != StandardAction::HideOthers;
}

}  // namespace shell::gtk
