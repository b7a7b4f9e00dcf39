// Reading files and program output as UTF-8 text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::commands {

bool is_utf8(std::string_view bytes);

// Invalid byte sequences replaced with U+FFFD.
std::string decode_lossy(std::string_view bytes);

}  // namespace solvane::commands
