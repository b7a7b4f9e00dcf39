#include "crash_recovery.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace shell::gtk {
namespace {

using namespace std::chrono_literals;
using Clock = CrashRecovery::Clock;

const Clock::time_point kStart{};

// Crashes at the given offsets from the start; the wait answered for each.
std::vector<Clock::duration> waits(CrashRecovery& recovery, const std::vector<Clock::duration>& at) {
    std::vector<Clock::duration> answers;
    for (auto offset : at) answers.push_back(recovery.crashed(kStart + offset));
    return answers;
}

TEST(CrashRecovery, CrashesAnHourApartAreAllReloadedAtOnce) {
    CrashRecovery recovery;
    const auto answers = waits(recovery, {0h, 1h, 2h, 3h, 4h, 5h, 6h * 24 * 7});
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], 0s) << "crash " << i + 1;
}

TEST(CrashRecovery, CrashesPastTheLimitWaitLongerEachTimeButOnlyAFewMinutes) {
    // A page that crashes on every load, reloaded as soon as it may be.
    CrashRecovery recovery;
    std::vector<Clock::duration> answers;
    Clock::time_point now = kStart;
    for (int i = 0; i < 10; ++i) {
        answers.push_back(recovery.crashed(now));
        now += answers.back() + 1s;
    }
    EXPECT_EQ(answers, (std::vector<Clock::duration>{0s, 0s, 0s, 15s, 30s, 60s, 120s, 240s, 240s, 240s}));
}

TEST(CrashRecovery, OnlyCrashesInsideTheWindowCount) {
    const struct {
        std::vector<Clock::duration> at;
        Clock::duration last_wait;
    } cases[] = {
        {{0min, 20min, 40min, 60min}, 0s},             // the first has just left the window
        {{0min, 20min, 40min, 59min}, 15s},            // all four inside one hour
        {{0min, 1min, 2min, 3min, 30min}, 30s},        // a fifth inside the hour waits longer
        {{0min, 1min, 2min, 3min, 61min}, 0s},         // two of the burst are still inside
        {{0min, 1min, 2min, 3min, 62min, 65min}, 0s},  // the burst has left the window
    };
    for (const auto& c : cases) {
        CrashRecovery recovery;
        EXPECT_EQ(waits(recovery, c.at).back(), c.last_wait) << "crashes: " << c.at.size();
    }
}

TEST(CrashRecovery, TheLimitTheWindowAndTheWaitsAreTheCallers) {
    CrashRecovery recovery(1, 10min, 1min, 3min);
    EXPECT_EQ(waits(recovery, {0min, 5min, 6min, 7min, 8min, 30min}),
              (std::vector<Clock::duration>{0s, 1min, 2min, 3min, 3min, 0s}));
    EXPECT_EQ(recovery.recent(kStart + 30min), 1);
    EXPECT_EQ(recovery.recent(kStart + 40min), 0);
}

TEST(CrashRecovery, ItsClockRunsOnThroughASuspend) {
    // CLOCK_BOOTTIME counts the time asleep; CLOCK_MONOTONIC, which GLib's
    // timeouts follow, does not. Never behind it, and both move on.
    const auto mono = std::chrono::steady_clock::now().time_since_epoch();
    const auto boot = Clock::now().time_since_epoch();
    EXPECT_GE(boot, mono);
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(Clock::now().time_since_epoch() - boot, 20ms);
}

}  // namespace
}  // namespace shell::gtk
