#include "host/commands/schedule_file.hpp"

#include <system_error>

#include <sys/stat.h>

#include "wake/files.hpp"

namespace solvane::commands {

std::expected<void, std::string> create_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
}

void set_folder_mode(const std::filesystem::path& dir, mode_t mode) {
    if (auto fd = wake::open_folder(dir)) ::fchmod(fd.get(), mode);
}

}  // namespace solvane::commands
