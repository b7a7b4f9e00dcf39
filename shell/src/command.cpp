/*
 * Builds the error texts for unknown commands and bad arguments, inserting names as given: key
 * "id" of command "open" gives "invalid args `id` for command `open`: " followed by the problem.
 */
#include "shell/command.hpp"

namespace shell {

std::string not_found_error(std::string_view command) { return "command " + std::string(command) + " not found"; }

std::string argument_error(std::string_view command, std::string_view key, std::string_view problem) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(problem);
}

std::string arguments_error(std::string_view command, std::string_view problem) {
    return "invalid args for command `" + std::string(command) + "`: " + std::string(problem);
}

}  // namespace shell
