/*
 * Derives a folder name from the product name and appends it to the XDG data or cache home.
 */
#include "data_dir.hpp"

#include <algorithm>
#include <cctype>

#include "shell/xdg.hpp"

namespace shell::gtk {

std::string data_folder_name(std::string_view product_name) {
    std::string name(product_name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values. Spaces
    // stay: "My App" gives "my app".
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.empty() ? std::string("shell-app") : name;
}

std::filesystem::path data_directory(std::string_view folder, const char* xdg_data_home, const char* home) {
    return xdg_home(xdg_data_home, home, ".local/share") / folder;
}

std::filesystem::path cache_directory(std::string_view folder, const char* xdg_cache_home, const char* home) {
    return xdg_home(xdg_cache_home, home, ".cache") / folder;
}

}  // namespace shell::gtk
