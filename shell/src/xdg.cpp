/*
 * Checks for null and empty strings before building a path; the fallback should be relative, since
 * joining an absolute one would discard the home folder.
 */
#include "shell/xdg.hpp"

namespace shell {

std::filesystem::path xdg_home(const char* xdg_value, const char* home, const std::filesystem::path& fallback) {
    if (xdg_value != nullptr && *xdg_value != '\0') {
        std::filesystem::path base(xdg_value);
        if (base.is_absolute()) return base;
    }
    const std::filesystem::path home_dir = (home != nullptr && *home != '\0') ? home : "/";
    return home_dir / fallback;
}

}  // namespace shell
