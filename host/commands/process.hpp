// Starting the tools the commands rely on: by name through the children's
// search path, arguments as separate words, never through a shell.
#pragma once

#include <expected>
#include <map>
#include <string>
#include <vector>

namespace solvane::commands {

using Environment = std::map<std::string, std::string>;

// The host's own search path: its PATH, or the system's default without one.
std::string own_search_path();

// Starts the program and returns once it runs; its result is never looked at.
// A small thread reaps it when it ends, so it leaves no zombie behind, without
// a process-wide SIGCHLD handler that would take the status of the programs
// that are waited for. Error: the system's description of why it cannot start.
std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Environment& overrides);

struct Finished {
    bool succeeded = false;  // exited normally with status 0
    int exit_code = -1;      // -1 when ended by a signal
    std::string out;
    std::string err;
};

// Runs the program to its end, collecting its standard output and error.
std::expected<Finished, std::string> run_captured(const std::string& program, const std::vector<std::string>& args,
                                                  const Environment& overrides);

}  // namespace solvane::commands
