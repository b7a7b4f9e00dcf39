/*
 * Looks up the window's label first and then the operation among those granted to it, so a label
 * without an entry is permitted nothing.
 */
#include "shell/permissions.hpp"

namespace shell {

bool is_permitted(const AppConfig& config, std::string_view label, std::string_view operation) {
    const auto window = config.permissions.find(std::string(label));
    return window != config.permissions.end() && window->second.contains(std::string(operation));
}

std::string refusal_text(std::string_view label, std::string_view operation) {
    return std::string(operation) + " not allowed on window " + std::string(label);
}

}  // namespace shell
