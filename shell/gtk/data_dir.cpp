#include "data_dir.hpp"

#include <algorithm>
#include <cctype>

namespace shell::gtk {
namespace {

std::filesystem::path under_home(std::string_view folder, const char* xdg_value, const char* home,
                                 const std::filesystem::path& fallback) {
    if (xdg_value != nullptr && *xdg_value != '\0') {
        std::filesystem::path base(xdg_value);
        if (base.is_absolute()) return base / folder;
    }
    const std::filesystem::path home_dir = (home != nullptr && *home != '\0') ? home : "/";
    return home_dir / fallback / folder;
}

}  // namespace

std::string data_folder_name(std::string_view product_name) {
    std::string name(product_name);
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.empty() ? std::string("shell-app") : name;
}

std::filesystem::path data_directory(std::string_view folder, const char* xdg_data_home, const char* home) {
    return under_home(folder, xdg_data_home, home, ".local/share");
}

std::filesystem::path cache_directory(std::string_view folder, const char* xdg_cache_home, const char* home) {
    return under_home(folder, xdg_cache_home, home, ".cache");
}

}  // namespace shell::gtk
