// The schedule reader and the helper's wake planner on any bytes anyone can
// put into schedule.json. The input's first eight bytes pick the moment of
// planning; the rest is the file.
//
// Properties: a record that is read writes back to a text that reads as the
// same record; a parsed nextWake formats back to itself; a planned wake lies
// after the moment of planning and no later than the wake time itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "wake/local_time.hpp"
#include "wake/wake_plan.hpp"
#include "wake/wake_schedule.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with both daylight-saving changes, so skipped and repeated wall
    // times occur, without depending on the machine's zone files.
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane::wake;
    std::int64_t raw = 0;
    const std::size_t head = size < sizeof raw ? size : sizeof raw;
    std::memcpy(&raw, data, head);
    // Planning moments from year 0 to 9999, the years nextWake can name.
    constexpr std::int64_t kSpan = 315537897600LL + 62167219200LL;
    const std::time_t now = static_cast<std::time_t>((raw % kSpan + kSpan) % kSpan - 62167219200LL);
    const std::string text(reinterpret_cast<const char*>(data) + head, size - head);

    if (auto record = read_schedule(text)) {
        auto again = read_schedule(schedule_text(*record));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->next_wake == record->next_wake && again->enabled == record->enabled &&
                   again->alarm_time == record->alarm_time && again->label == record->label);
        if (record->next_wake) {
            if (auto wall = parse_local(*record->next_wake)) {
                auto reparsed = parse_local(format_local(*wall));
                FUZZ_CHECK(reparsed && *reparsed == *wall);
            }
        }
    }

    const WakePlan plan = plan_wake(text, now);
    FUZZ_CHECK(!plan.reason.empty());
    if (plan.wake) {
        FUZZ_CHECK(*plan.wake > now);
        auto record = read_schedule(text);
        FUZZ_CHECK(record && record->enabled && record->next_wake);
        auto wall = parse_local(*record->next_wake);
        FUZZ_CHECK(wall.has_value());
        auto due = next_instant(*wall, now);
        FUZZ_CHECK(due && *plan.wake <= *due && *due - *plan.wake <= kWakeLead.count());
    }
    return 0;
}
