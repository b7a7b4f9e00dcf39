/*
 * Parses the command line, then either starts the application or prints the parser's text and
 * exits.
 */
#include <cstddef>
#include <cstdio>
#include <span>

#include "host/command_line.hpp"
#include "host/start.hpp"

int main(int argc, char** argv) {
    const char* const* args = argv + 1;
    // With an empty argv, argc is 0; the clamp keeps the count from wrapping to a huge size.
    const auto line = solvane::parse_command_line(std::span(args, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
    switch (line.action) {
        case solvane::CommandLine::Action::run: return solvane::start();
        case solvane::CommandLine::Action::help:
        case solvane::CommandLine::Action::version: std::fputs(line.text.c_str(), stdout); return 0;
        case solvane::CommandLine::Action::usage_error:
            std::fputs(line.text.c_str(), stderr);
            return solvane::kUsageErrorStatus;
    }
    // Reached if the action holds a value outside the cases above.
    return solvane::start();
}
