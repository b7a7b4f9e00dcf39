#include "commands/text.hpp"

#include <fstream>
#include <iterator>

#include <glib.h>

namespace solvane::commands {

std::optional<std::string> read_utf8_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    if (!g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return std::nullopt;
    return bytes;
}

std::string decode_lossy(std::string_view bytes) {
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

}  // namespace solvane::commands
