// What the helper makes of a schedule at a given moment: the wake comes two
// minutes ahead of nextWake, at nextWake itself once inside those two
// minutes, and never for a time that has passed.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "wake/wake_plan.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::testing {
namespace {

// In seconds: a system_clock time point cannot hold years past 2262.
std::time_t at(int y, int mo, int d, int h, int mi, int s = 0) { return utc_seconds(y, mo, d, h, mi, s); }

std::string enabled(const std::string& next_wake) {
    return wake::schedule_text({next_wake, true, std::nullopt, std::nullopt});
}

TEST(WakePlan, WakesAheadOfNextWake) {
    ScopedTz tz("UTC");
    const std::time_t due = at(2026, 3, 9, 6, 45);
    struct Case {
        const char* what;
        std::time_t now;
        std::optional<std::time_t> wake;
        const char* reason;
    };
    const Case cases[] = {
        {"a day ahead", at(2026, 3, 8, 6, 45), due - 120,
         "wake planned for 2026-03-09T06:43:00, 120 s before nextWake 2026-03-09T06:45:00"},
        {"a second before the lead", due - 121, due - 120, "120 s before nextWake"},
        {"the lead begins", due - 120, due, "wake planned for 2026-03-09T06:45:00, nextWake itself"},
        {"inside the lead", due - 30, due, "nextWake itself"},
        {"a second before", due - 1, due, "nextWake itself"},
        {"at nextWake", due, std::nullopt, "wake time \"2026-03-09T06:45:00\" has passed"},
        {"after it", due + 3600, std::nullopt, "has passed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plan = wake::plan_wake(enabled("2026-03-09T06:45:00"), c.now);
        EXPECT_EQ(plan.wake, c.wake);
        EXPECT_NE(plan.reason.find(c.reason), std::string::npos) << plan.reason;
    }
}

TEST(WakePlan, FarYearsArePlannedNotTakenForPassed) {
    ScopedTz tz("UTC");
    const std::time_t now = at(2026, 1, 1, 0, 0);
    for (const char* next_wake : {"2262-04-12T00:00:00", "2300-01-01T07:30:00", "9999-12-31T23:59:59"}) {
        SCOPED_TRACE(next_wake);
        const auto plan = wake::plan_wake(enabled(next_wake), now);
        ASSERT_TRUE(plan.wake) << plan.reason;
        EXPECT_GT(*plan.wake, now);
        EXPECT_NE(plan.reason.find(std::string("before nextWake ") + next_wake), std::string::npos) << plan.reason;
    }
    EXPECT_EQ(wake::plan_wake(enabled("2300-01-01T07:30:00"), now).wake, at(2300, 1, 1, 7, 28));
}

TEST(WakePlan, DaylightSavingChangesInTheLocalZone) {
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::time_t before = at(2026, 3, 1, 0, 0);
    // 02:30 does not exist on 29 March: it counts as 03:30 CEST (01:30 UTC).
    EXPECT_EQ(wake::plan_wake(enabled("2026-03-29T02:30:00"), before).wake, at(2026, 3, 29, 1, 28));
    // 02:30 on 25 October happens twice: the first (00:30 UTC) counts...
    EXPECT_EQ(wake::plan_wake(enabled("2026-10-25T02:30:00"), before).wake, at(2026, 10, 25, 0, 28));
    // ...and once it has passed, the second (01:30 UTC).
    EXPECT_EQ(wake::plan_wake(enabled("2026-10-25T02:30:00"), at(2026, 10, 25, 0, 31)).wake, at(2026, 10, 25, 1, 28));
}

TEST(WakePlan, TheInstantInTheFileDecidesNotThisZone) {
    // Written in Tokyo's evening for 07:30 there; the helper runs in UTC.
    ScopedTz tz("UTC");
    const std::time_t tokyo_0730 = at(2098, 12, 31, 22, 30);
    const auto text = wake::schedule_text({"2099-01-01T07:30:00", true, "07:30", std::nullopt, tokyo_0730});
    EXPECT_EQ(wake::plan_wake(text, at(2098, 12, 31, 0, 0)).wake, tokyo_0730 - 120);
    EXPECT_EQ(wake::plan_wake(text, tokyo_0730 - 60).wake, tokyo_0730);
    // Passed as an instant, though 07:30 UTC is still ahead.
    const auto passed = wake::plan_wake(text, tokyo_0730);
    EXPECT_EQ(passed.wake, std::nullopt);
    EXPECT_NE(passed.reason.find("has passed"), std::string::npos) << passed.reason;
    // The text is not needed to be a date-time when the instant is there.
    EXPECT_EQ(wake::plan_wake(wake::schedule_text({"morgen früh", true, std::nullopt, std::nullopt, tokyo_0730}),
                              at(2098, 12, 31, 0, 0))
                  .wake,
              tokyo_0730 - 120);
}

TEST(WakePlan, WhatWakesNothing) {
    ScopedTz tz("UTC");
    const std::time_t now = at(2026, 1, 1, 0, 0);
    struct Case {
        std::optional<std::string> text;
        std::string reason;
    };
    const Case cases[] = {
        {std::nullopt, "no schedule"},
        {"not json", "schedule unreadable, treated as none"},
        {wake::schedule_text({"2099-01-01T07:30:00", false, std::nullopt, std::nullopt}), "schedule disabled"},
        {wake::schedule_text({std::nullopt, true, std::nullopt, std::nullopt}), "schedule disabled"},
        {enabled("tomorrow"), "nextWake \"tomorrow\" is not a local date-time"},
        {enabled("2099-02-30T07:30:00"), "is not a local date-time"},
        // Anyone can write the file: the log gets a bounded piece of it.
        {enabled(std::string(5000, 'x')), "nextWake \"" + std::string(64, 'x') + "...\" (5000 bytes) is not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)").substr(0, 80));
        const auto plan = wake::plan_wake(c.text, now);
        EXPECT_EQ(plan.wake, std::nullopt);
        EXPECT_NE(plan.reason.find(c.reason), std::string::npos) << plan.reason;
    }
}

}  // namespace
}  // namespace solvane::testing
