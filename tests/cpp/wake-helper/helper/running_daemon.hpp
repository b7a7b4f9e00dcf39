// SolvaneWakeHelper started as a process of its own, for the tests that
// watch it follow changes as they happen.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "test_support.hpp"

namespace solvane::testing {

class RunningDaemon {
public:
    RunningDaemon(const fs::path& data, const fs::path& rtc, int recheck = 600, std::string tz = "UTC") {
        std::vector<std::string> words{SOLVANE_WAKE_HELPER, "--data-dir", data.string(),          "--wakealarm",
                                       rtc.string(),        "--recheck",  std::to_string(recheck)};
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"TZ=" + tz};
        std::vector<char*> envp{env[0].data(), nullptr};
        if (posix_spawn(&pid_, SOLVANE_WAKE_HELPER, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~RunningDaemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Asks it to stop and returns its wait status; nullopt (and the daemon
    // killed) when it did not end within a generous bound.
    std::optional<int> stop() {
        if (pid_ <= 0) return std::nullopt;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        if (!ended) return std::nullopt;
        return status;
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace solvane::testing
