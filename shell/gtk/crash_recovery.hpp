// When to load a page again after its web process ended.
#pragma once

#include <chrono>
#include <deque>

namespace shell::gtk {

// Real time since boot, suspend included (CLOCK_BOOTTIME): a wait measured in
// it is over when its span has passed on the wall, even if the machine slept
// through it, whereas the monotonic clock (and GLib's timeouts) stop.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// Counts the crashes of one web view within a sliding window, so a crash
// weeks after the last few is recovered like the first one, while a page that
// crashes on every load is not restarted in a tight loop.
class CrashRecovery {
public:
    using Clock = BootClock;

    explicit CrashRecovery(int reloads_per_window = 3, Clock::duration window = std::chrono::hours(1),
                           Clock::duration first_wait = std::chrono::seconds(15),
                           Clock::duration longest_wait = std::chrono::minutes(4))
        : limit_(reloads_per_window), window_(window), first_wait_(first_wait), longest_wait_(longest_wait) {}

    // Records a crash at `now` and answers how long to wait before loading
    // the page again: zero while the window holds no more than the limit,
    // then a wait that doubles with each further crash up to a few minutes.
    // A clock left blank for long rings nothing, so a page past the limit is
    // tried again soon rather than given up or left for an hour.
    Clock::duration crashed(Clock::time_point now);

    // Crashes still inside the window ending at `now`.
    int recent(Clock::time_point now);

private:
    void forget_before(Clock::time_point now);

    int limit_;
    Clock::duration window_;
    Clock::duration first_wait_;
    Clock::duration longest_wait_;
    std::deque<Clock::time_point> crashes_;  // oldest first
};

}  // namespace shell::gtk
