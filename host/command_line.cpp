/*
 * Turns the arguments into one action and the text to print, and leaves printing and exiting to
 * the caller. Arguments are read left to right; a usage error returns at once, while help or
 * version is held until the rest has been checked.
 */
#include "host/command_line.hpp"

#include <string_view>

#include "host/config.hpp"

namespace solvane {
namespace {

constexpr const char* kCommand = "solvane";

std::string help_text() {
    return std::string("Usage: ") + kCommand +
           " [OPTION]\n"
           "Open the Solvane bedside alarm clock.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n";
}

CommandLine usage_error(const std::string& what) {
    return {CommandLine::Action::usage_error,
            std::string(kCommand) + ": " + what + "\nTry '" + kCommand + " --help' for more information.\n"};
}

}  // namespace

CommandLine parse_command_line(std::span<const char* const> args) {
    // The first recognised option decides; anything unknown, wherever it
    // stands, is an error rather than silently ignored.
    CommandLine chosen;
    bool options_ended = false;
    for (const char* raw : args) {
        // A null argument is read as an empty one and reported as unexpected.
        const std::string_view arg = raw == nullptr ? std::string_view() : std::string_view(raw);
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || arg.empty() || arg.front() != '-' || arg == "-")
            return usage_error("unexpected argument '" + std::string(arg) + "'");
        if (arg == "-h" || arg == "--help") {
            // An action still at run means nothing was chosen yet: "-V -h" shows the version, and
            // "-h --bogus" is still an error.
            if (chosen.action == CommandLine::Action::run) chosen = {CommandLine::Action::help, help_text()};
        } else if (arg == "-V" || arg == "--version") {
            if (chosen.action == CommandLine::Action::run)
                chosen = {CommandLine::Action::version, std::string(kProductName) + " " + kVersion + "\n"};
        } else if (arg.starts_with("--")) {
            return usage_error("unrecognized option '" + std::string(arg) + "'");
        } else {
            // Short options cannot be combined: "-hV" ends here and is reported as 'hV'.
            return usage_error("invalid option -- '" + std::string(arg.substr(1)) + "'");
        }
    }
    return chosen;
}

}  // namespace solvane
