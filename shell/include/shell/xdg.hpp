// The XDG base-directory rule, shared by every folder the program keeps in
// the user's home (data, cache, configuration).
#pragma once

#include <filesystem>

namespace shell {

// `xdg_value` (an $XDG_*_HOME variable) when it is an absolute path, else
// `fallback` under `home` ("/" without a home): a relative or empty value is
// invalid by the rule and ignored. Null arguments mean "unset".
std::filesystem::path xdg_home(const char* xdg_value, const char* home, const std::filesystem::path& fallback);

}  // namespace shell
