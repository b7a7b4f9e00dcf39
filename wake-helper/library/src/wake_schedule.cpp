#include "wake/wake_schedule.hpp"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

namespace solvane::wake {

namespace {

using nlohmann::json;

std::string value_text(const std::optional<std::string>& text) {
    if (!text) return "null";
    // Replace rather than throw: the texts come from JSON the shell already
    // decoded, but a writer must never fail on what it was handed.
    return json(*text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A key that is missing or null is absent; a string is kept; anything else
// spoils the record.
bool read_text(const json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::string schedule_text(const WakeSchedule& s) {
    std::string text = "{\n";
    text += "  \"nextWake\": " + value_text(s.next_wake) + ",\n";
    text += std::string("  \"enabled\": ") + (s.enabled ? "true" : "false") + ",\n";
    text += "  \"alarmTime\": " + value_text(s.alarm_time) + ",\n";
    text += "  \"label\": " + value_text(s.label) + ",\n";
    text += "  \"nextWakeEpoch\": " + (s.instant ? std::to_string(*s.instant) : std::string("null")) + "\n";
    text += "}";
    return text;
}

std::optional<WakeSchedule> read_schedule(std::string_view text) {
    // The JSON library keeps the last of two equal keys silently; the record
    // must be refused instead, so keys are tracked per object while parsing.
    bool duplicate = false;
    std::vector<std::set<std::string>> seen;
    auto watch = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: seen.emplace_back(); break;
            case json::parse_event_t::object_end:
                if (!seen.empty()) seen.pop_back();
                break;
            case json::parse_event_t::key:
                if (!seen.empty() && seen.size() == 1 && !seen.back().insert(parsed.get<std::string>()).second)
                    duplicate = true;
                break;
            default: break;
        }
        return true;
    };
    json doc = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
    if (doc.is_discarded() || duplicate || !doc.is_object()) return std::nullopt;

    auto enabled = doc.find("enabled");
    if (enabled == doc.end() || !enabled->is_boolean()) return std::nullopt;

    WakeSchedule schedule;
    schedule.enabled = enabled->get<bool>();
    if (!read_text(doc, "nextWake", schedule.next_wake) || !read_text(doc, "alarmTime", schedule.alarm_time) ||
        !read_text(doc, "label", schedule.label))
        return std::nullopt;
    if (auto instant = doc.find("nextWakeEpoch"); instant != doc.end() && !instant->is_null()) {
        if (!instant->is_number_integer()) return std::nullopt;
        // Above the signed range the library hands over an unsigned number.
        if (instant->is_number_unsigned() && instant->get<std::uint64_t>() > std::uint64_t{INT64_MAX})
            return std::nullopt;
        schedule.instant = instant->get<std::int64_t>();
    }
    return schedule;
}

}  // namespace solvane::wake
