#include "stop_signals.hpp"

#include <csignal>

#include <sys/signalfd.h>

namespace solvane::helper {

wake::UniqueFd stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return wake::UniqueFd(-1);
    wake::UniqueFd fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    // Without the descriptor the signals must at least still end the process.
    if (!fd) sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return fd;
}

}  // namespace solvane::helper
