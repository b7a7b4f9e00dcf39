// Where WebKit keeps the page's local storage and caches.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace shell::gtk {

// Folder name under the data and cache homes: the product name in lower case,
// so the storage does not move when the executable is renamed.
std::string data_folder_name(std::string_view product_name);

// $XDG_DATA_HOME/<name>, or <home>/.local/share/<name> when XDG_DATA_HOME is
// unset, empty or relative (the XDG rule). Null arguments mean "unset".
std::filesystem::path data_directory(std::string_view folder, const char* xdg_data_home, const char* home);

// $XDG_CACHE_HOME/<name>, or <home>/.cache/<name>, by the same rule.
std::filesystem::path cache_directory(std::string_view folder, const char* xdg_cache_home, const char* home);

}  // namespace shell::gtk
