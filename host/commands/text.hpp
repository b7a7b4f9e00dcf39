// Reading files and program output as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::commands {

// The whole file when it can be read and is valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& file);

// Invalid byte sequences replaced with U+FFFD.
std::string decode_lossy(std::string_view bytes);

}  // namespace solvane::commands
