#include "shell/command.hpp"

#include <format>

namespace shell {

std::string not_found_error(std::string_view command) {
    return std::format("command {} not found", command);
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view problem) {
    return std::format("invalid args `{}` for command `{}`: {}", key, command, problem);
}

}  // namespace shell
