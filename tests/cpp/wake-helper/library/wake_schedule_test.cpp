// The schedule file's exact text and the strict reader.
#include <gtest/gtest.h>

#include "wake/wake_schedule.hpp"

namespace solvane::wake {
namespace {

// A default schedule still writes all five keys, with null for each absent value, so the shape of
// the file does not depend on what is set.
TEST(WakeScheduleText, IsExactlyFiveIndentedLinesWithoutFinalLineFeed) {
    EXPECT_EQ(schedule_text({}),
              "{\n  \"nextWake\": null,\n  \"enabled\": false,\n  \"alarmTime\": null,\n  \"label\": null,\n"
              "  \"nextWakeEpoch\": null\n}");
    EXPECT_EQ(schedule_text({"2026-03-09T06:45:00", true, "06:45", "Früh \"los\"\nja\\nein\t\x01/", 1773038700}),
              "{\n  \"nextWake\": \"2026-03-09T06:45:00\",\n  \"enabled\": true,\n  \"alarmTime\": \"06:45\",\n"
              "  \"label\": \"Früh \\\"los\\\"\\nja\\\\nein\\t\\u0001/\",\n  \"nextWakeEpoch\": 1773038700\n}");
}

TEST(WakeScheduleText, ReadsBackWhatItWrote) {
    // Writer and reader carry nextWake as plain text, so a value that is no date must survive the
    // round trip. So must non-ASCII text, an absent alarm time and a negative instant, here one
    // day before 1970.
    WakeSchedule s{"any text, not a date", true, std::nullopt, "Wecker ☀", -86400};
    auto back = read_schedule(schedule_text(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->next_wake, s.next_wake);
    EXPECT_EQ(back->enabled, true);
    EXPECT_EQ(back->alarm_time, std::nullopt);
    EXPECT_EQ(back->label, s.label);
    EXPECT_EQ(back->instant, s.instant);
}

TEST(WakeScheduleReader, AcceptsOnlyStrictRecords) {
    struct Case {
        const char* text;
        bool readable;
        // These defaults let a refused row give only its text, since nothing else is compared for
        // it.
        std::optional<std::string> next_wake = std::nullopt;
        bool enabled = false;
        std::optional<std::int64_t> instant = std::nullopt;
    };
    // Only "enabled" is required. Unknown keys are skipped, even with a duplicate inside their
    // nested value, but a repeated known key refuses the whole record, even when both values
    // agree. 9223372036854775807 is the largest 64-bit value and is read; one more is refused
    // rather than wrapped.
    const Case cases[] = {
        {R"({"enabled":true,"nextWake":"x"})", true, "x", true},
        {" \n{ \"label\" : null , \"enabled\" : false }\n\t ", true, std::nullopt, false},
        {R"({"enabled":false,"nextWake":"2026-01-01T07:00:00","other":[1,{"a":1,"a":2}]})", true, "2026-01-01T07:00:00",
         false},
        {R"({"enabled":true})", true, std::nullopt, true},
        {R"({"enabled":true,"nextWakeEpoch":4070912400})", true, std::nullopt, true, 4070912400},
        {R"({"enabled":true,"nextWakeEpoch":null})", true, std::nullopt, true},
        {R"({"enabled":true,"nextWakeEpoch":9223372036854775807})", true, std::nullopt, true, INT64_MAX},
        {R"({"enabled":true,"nextWakeEpoch":9223372036854775808})", false},
        {R"({"enabled":true,"nextWakeEpoch":4070912400.5})", false},
        {R"({"enabled":true,"nextWakeEpoch":"4070912400"})", false},
        {R"({"enabled":true,"nextWakeEpoch":true})", false},
        {R"({"enabled":true,"enabled":true})", false},
        {R"({"nextWake":"a","enabled":true,"nextWake":"b"})", false},
        {R"({"nextWake":"a"})", false},
        {R"({"enabled":"true"})", false},
        {R"({"enabled":1})", false},
        {R"({"enabled":null})", false},
        {R"({"enabled":true,"nextWake":5})", false},
        {R"({"enabled":true,"label":false})", false},
        {R"({"enabled":true,"alarmTime":["07:00"]})", false},
        {R"({"enabled":true} x)", false},
        {R"({"enabled":true}{})", false},
        {R"({"enabled":true,})", false},
        {R"([{"enabled":true}])", false},
        {"", false},
        {"true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = read_schedule(c.text);
        // A mismatch ends the whole test here, so the rows after it are not tried.
        ASSERT_EQ(read.has_value(), c.readable);
        if (!read) continue;
        EXPECT_EQ(read->next_wake, c.next_wake);
        EXPECT_EQ(read->enabled, c.enabled);
        EXPECT_EQ(read->instant, c.instant);
    }
}

}  // namespace
}  // namespace solvane::wake
