#include "crash_recovery.hpp"

#include <gtest/gtest.h>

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

TEST(CrashRecovery, TheFourthCrashWithinTheWindowWaitsAWholeWindow) {
    CrashRecovery recovery;
    EXPECT_EQ(waits(recovery, {0s, 10s, 20s, 30s}), (std::vector<Clock::duration>{0s, 0s, 0s, 1h}));
}

TEST(CrashRecovery, OnlyCrashesInsideTheWindowCount) {
    const struct {
        std::vector<Clock::duration> at;
        Clock::duration last_wait;
    } cases[] = {
        {{0min, 20min, 40min, 60min}, 0s},             // the first has just left the window
        {{0min, 20min, 40min, 59min}, 1h},             // all four inside one hour
        {{0min, 1min, 2min, 3min, 30min}, 1h},         // a fifth inside the hour waits too
        {{0min, 1min, 2min, 3min, 61min}, 0s},         // two of the burst are still inside
        {{0min, 1min, 2min, 3min, 62min, 65min}, 0s},  // the burst has left the window
    };
    for (const auto& c : cases) {
        CrashRecovery recovery;
        EXPECT_EQ(waits(recovery, c.at).back(), c.last_wait) << "crashes: " << c.at.size();
    }
}

TEST(CrashRecovery, TheLimitAndTheWindowAreTheCallers) {
    CrashRecovery recovery(1, 10min);
    EXPECT_EQ(waits(recovery, {0min, 5min, 12min, 30min}), (std::vector<Clock::duration>{0s, 10min, 10min, 0s}));
    EXPECT_EQ(recovery.recent(kStart + 30min), 1);
    EXPECT_EQ(recovery.recent(kStart + 40min), 0);
}

}  // namespace
}  // namespace shell::gtk
