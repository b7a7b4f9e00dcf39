/*
 * Builds the application menu by editing the shell's default one: the first submenu gets a new
 * About item and, below it, the Start at Login check item. The login item keeps no on/off flag of
 * its own. Its callbacks ask the autostart code about the entry file whenever the menu needs the
 * state, so a change made outside the program shows up. build_menu gathers paths from the
 * environment and build_menu_for does the editing with whatever setup it is given.
 */
#include "host/menu.hpp"

#include <cstdlib>
#include <memory>

#include "host/autostart.hpp"
#include "shell/app.hpp"

namespace solvane {
namespace {

constexpr const char* kLoginComment = "Bedside alarm clock with a weekly programme";

constexpr const char* kCopyright = "Copyright © 2026 The Solvane Developers";

constexpr const char* kLicense = R"(MIT License

Copyright (c) 2026 The Solvane Developers

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.)";

}  // namespace

shell::AboutMetadata about_metadata(const shell::AppConfig& config) {
    return {config.product_name, config.version, kCopyright, kLicense};
}

// Collects paths without creating or changing an entry; that waits until the item is switched.
LoginItemSetup login_item_setup(const shell::AppConfig& config) {
    LoginItemSetup setup;
    setup.entry_file = autostart::entry_file(config.identifier, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    // An unset or relative HOME leaves setup.home empty.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') setup.home = home;
    // The install puts the program in a folder of its own and the command on
    // the PATH as a link to it; the build defines where one lies from the other.
    if (auto app_dir = shell::resource_dir())
        setup.launcher = autostart::installed_launcher(*app_dir, SOLVANE_LAUNCHER_FROM_APP_DIR);
    return setup;
}

shell::CheckItem start_at_login_item(const shell::AppConfig& config, LoginItemSetup setup) {
    // The callbacks outlive this function, so they share ownership of one immutable setup.
    auto shared = std::make_shared<const LoginItemSetup>(std::move(setup));
    // The command stays empty until the item is switched on, when the launcher is known to exist.
    autostart::Entry entry{config.identifier, config.product_name, kLoginComment, {}};
    shell::CheckItem item;
    item.id = "start-at-login";
    item.text = "Start at Login";
    item.checked = [shared] { return autostart::is_enabled(shared->entry_file, shared->home); };
    item.enabled = [shared] { return shared->launcher.has_value(); };
    // Mutable because switching on fills in the command of the lambda's own entry.
    item.set = [shared, entry](bool on) mutable -> std::expected<void, std::string> {
        // Removing an entry needs no launcher, so this comes before the launcher check.
        if (!on) return autostart::disable(shared->entry_file);
        // The item is already disabled in this case; the check also keeps a direct call from
        // reading an empty optional.
        if (!shared->launcher) return std::unexpected("only the installed program can start at login");
        entry.command = *shared->launcher;
        return autostart::enable(shared->entry_file, entry, shared->home);
    };
    return item;
}

std::expected<shell::Menu, std::string> build_menu(const shell::AppConfig& config) {
    return build_menu_for(config, login_item_setup(config));
}

std::expected<shell::Menu, std::string> build_menu_for(const shell::AppConfig& config, LoginItemSetup setup) {
    shell::Menu menu = shell::default_menu(config.product_name);
    // A default menu that is empty, or whose first item is no submenu, is returned unchanged,
    // without our About or login item.
    if (menu.items.empty()) return menu;
    auto* app_menu = std::get_if<shell::Submenu>(&menu.items.front());
    if (!app_menu) return menu;

    // Replace the standard About item with ours, titled in German.
    if (!app_menu->items.empty()) app_menu->items.erase(app_menu->items.begin());
    app_menu->items.insert(app_menu->items.begin(),
                           shell::about_item("Über " + config.product_name, about_metadata(config)));
    // In a section of its own below About, as desktops place their login option.
    app_menu->items.insert(app_menu->items.begin() + 1, shell::Separator{});
    // The positions count on the two inserts before it: items A, B, C end up as About, separator,
    // Start at Login, B, C.
    app_menu->items.insert(app_menu->items.begin() + 2, start_at_login_item(config, std::move(setup)));
    return menu;
}

}  // namespace solvane
