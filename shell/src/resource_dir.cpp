/*
 * Finds the running program through Linux's /proc/self/exe link, so starting it through a symlink
 * still yields the executable's real folder.
 */
#include <system_error>

#include "shell/app.hpp"

namespace shell {

std::expected<std::filesystem::path, std::string> resource_dir() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("cannot find the executable's folder: " + error.message());
    return exe.parent_path();
}

}  // namespace shell
