// When to load a page again after its web process ended.
#pragma once

#include <chrono>
#include <deque>

namespace shell::gtk {

// Counts the crashes of one web view within a sliding window, so a crash
// weeks after the last few is recovered like the first one, while a page that
// crashes on every load is not restarted in a tight loop.
class CrashRecovery {
public:
    using Clock = std::chrono::steady_clock;

    explicit CrashRecovery(int reloads_per_window = 3, Clock::duration window = std::chrono::hours(1))
        : limit_(reloads_per_window), window_(window) {}

    // Records a crash at `now` and answers how long to wait before loading
    // the page again: zero while the window holds no more than the limit,
    // else one whole window. A clock left blank for good would ring nothing,
    // so a page past the limit is tried again later rather than given up.
    Clock::duration crashed(Clock::time_point now);

    // Crashes still inside the window ending at `now`.
    int recent(Clock::time_point now);

private:
    void forget_before(Clock::time_point now);

    int limit_;
    Clock::duration window_;
    std::deque<Clock::time_point> crashes_;  // oldest first
};

}  // namespace shell::gtk
