// The program's command line: --help and --version answer without a
// display; anything else it does not know is a usage error.
#pragma once

#include <span>
#include <string>

namespace solvane {

struct CommandLine {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    // What to print: the help or version text on standard output, or the
    // usage error on standard error.
    std::string text;
};

// The exit status of a usage error, as getopt-based programs give it.
inline constexpr int kUsageErrorStatus = 2;

// `args` are the arguments after the program's name.
CommandLine parse_command_line(std::span<const char* const> args);

}  // namespace solvane
