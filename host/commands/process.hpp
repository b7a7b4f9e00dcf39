// Starting the tools the commands rely on: by name through the children's
// search path, arguments as separate words, never through a shell. A child
// gets standard input, output and error and no other descriptor of the host,
// and runs in a process group of its own so that ending it ends whatever it
// started in turn.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace solvane::commands {

using Environment = std::map<std::string, std::string>;

// The host's own search path: its PATH, or the system's default without one.
std::string own_search_path();

// A program started without waiting for it. Dropping the handle leaves the
// program running; stop() ends it and everything in its process group, unless
// it has ended already (never a stranger that got its number since).
class Started {
public:
    Started() = default;
    bool running() const;
    void stop() const;

    struct State;
    explicit Started(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// Starts the program and returns once it runs; its result is never looked at.
// A small thread reaps it when it ends, so it leaves no zombie behind, without
// a process-wide SIGCHLD handler that would take the status of the programs
// that are waited for. Error: the system's description of why it cannot start.
std::expected<Started, std::string> start_detached(const std::string& program, const std::vector<std::string>& args,
                                                   const Environment& overrides);

struct Finished {
    bool succeeded = false;  // exited normally with status 0
    int exit_code = -1;      // -1 when ended by a signal
    std::string out;
    std::string err;
    bool timed_out = false;  // killed at its time limit; `err` ends with a line saying so
};

// How long a waited-for program may run and how much of each of its output
// streams is kept (the rest is read and dropped, so the program never stalls
// on a full pipe).
struct RunLimits {
    std::chrono::milliseconds time = std::chrono::minutes(2);
    std::size_t output_bytes = std::size_t{1} << 20;
};

// Runs the program to its end, collecting its standard output and error. One
// that outlives `limits.time` is killed with its process group and reaped; it
// counts as failed. Error: the system's description of why it cannot start.
std::expected<Finished, std::string> run_captured(const std::string& program, const std::vector<std::string>& args,
                                                  const Environment& overrides, RunLimits limits = {});

// The runner a command uses: the limits are the runner's own choice.
using Runner = std::expected<Finished, std::string>(const std::string& program, const std::vector<std::string>& args,
                                                    const Environment& overrides);
using Starter = decltype(start_detached);

}  // namespace solvane::commands
