#include "crash_recovery.hpp"

namespace shell::gtk {

void CrashRecovery::forget_before(Clock::time_point now) {
    while (!crashes_.empty() && now - crashes_.front() >= window_) crashes_.pop_front();
}

CrashRecovery::Clock::duration CrashRecovery::crashed(Clock::time_point now) {
    forget_before(now);
    crashes_.push_back(now);
    if (static_cast<int>(crashes_.size()) <= limit_) return Clock::duration::zero();
    return window_;
}

int CrashRecovery::recent(Clock::time_point now) {
    forget_before(now);
    return static_cast<int>(crashes_.size());
}

}  // namespace shell::gtk
