// The clock the helper's deadlines run on: CLOCK_BOOTTIME, which keeps
// counting while the machine is suspended. The monotonic clock stops then, so
// a re-check due "in 50 s" when the machine went to sleep would still be 50 s
// away after it woke, and the RTC would hold no alarm all that while.
#pragma once

#include <chrono>
#include <ctime>

namespace solvane::helper {

struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec ts{};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

// The moment on this clock when the wall clock reaches `wall`; one already
// past is now.
inline BootClock::time_point boot_time_of(std::time_t wall) {
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    const BootClock::time_point boot = BootClock::now();
    const auto left = std::chrono::seconds(wall - real.tv_sec) - std::chrono::nanoseconds(real.tv_nsec);
    return left > BootClock::duration::zero() ? boot + left : boot;
}

}  // namespace solvane::helper
