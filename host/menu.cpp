#include "menu.hpp"

namespace solvane {
namespace {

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

std::expected<shell::Menu, std::string> build_menu(const shell::AppConfig& config) {
    shell::Menu menu = shell::default_menu(config.product_name);
    if (menu.items.empty()) return menu;
    auto* app_menu = std::get_if<shell::Submenu>(&menu.items.front());
    if (!app_menu) return menu;

    // Replace the standard About item with ours, titled in German.
    if (!app_menu->items.empty()) app_menu->items.erase(app_menu->items.begin());
    app_menu->items.insert(app_menu->items.begin(),
                           shell::about_item("Über " + config.product_name, about_metadata(config)));
    return menu;
}

}  // namespace solvane
