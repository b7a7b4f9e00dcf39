/*
 * Turns the crash times kept in a sliding window into a delay before the next load. Times must be
 * passed in rising order, since only the oldest is checked for expiry.
 */
#include "crash_recovery.hpp"

#include <time.h>

namespace shell::gtk {

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void CrashRecovery::forget_before(Clock::time_point now) {
    while (!crashes_.empty() && now - crashes_.front() >= window_) crashes_.pop_front();
}

CrashRecovery::Clock::duration CrashRecovery::crashed(Clock::time_point now) {
    forget_before(now);
    crashes_.push_back(now);
    const int beyond = static_cast<int>(crashes_.size()) - limit_;
    if (beyond <= 0) return Clock::duration::zero();
    Clock::duration wait = first_wait_;
    // With the defaults, crashes one to three wait zero, the fourth 15 s, the fifth 30 s, and the
    // eighth and later 240 s.
    for (int i = 1; i < beyond && wait < longest_wait_; ++i) wait *= 2;
    return wait < longest_wait_ ? wait : longest_wait_;
}

int CrashRecovery::recent(Clock::time_point now) {
    forget_before(now);
    return static_cast<int>(crashes_.size());
}

}  // namespace shell::gtk
