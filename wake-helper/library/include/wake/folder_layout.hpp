// The files of the data folder and the sizes both sides keep to: the host
// refuses to write a schedule the helper would not read, and neither side
// reads more of a file than these bounds, whatever someone put there.
//
// The data folder is root's and only root writes into it (helper.log); each
// account's app writes its own schedule, named by its user id, into the
// sticky folder `schedules` inside it, which every account may write into
// but none may list.
#pragma once

#include <sys/types.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::wake {

// The one shared file of the earlier layout, still what the legacy helper reads.
inline constexpr std::string_view kScheduleName = "schedule.json";
inline constexpr std::string_view kLogName = "helper.log";
inline constexpr std::string_view kSchedulesFolder = "schedules";
inline constexpr std::string_view kScheduleSuffix = ".json";

// Modes the folders are made with: the data folder writable by root alone;
// the schedules folder writable and enterable by all, listable by root
// alone, sticky so no account can rename or remove another's file.
inline constexpr mode_t kDataFolderMode = 0755;
inline constexpr mode_t kSchedulesFolderMode = 01733;
// An account's schedule is for its own app and the root helper only.
inline constexpr mode_t kAccountScheduleMode = 0600;

// A schedule is four short fields; this leaves room for any sensible label.
inline constexpr std::size_t kMaxScheduleBytes = 64 * 1024;

// The helper keeps its log within this; the host shows lines from this much
// of its end.
inline constexpr std::size_t kMaxLogBytes = 64 * 1024;

// "<uid>.json".
inline std::string account_schedule_name(uid_t uid) { return std::to_string(uid) + std::string(kScheduleSuffix); }

// The account a schedule's name stands for: plain decimal digits without a
// leading zero (so each account has exactly one name), then ".json".
inline std::optional<uid_t> account_of(std::string_view name) {
    if (!name.ends_with(kScheduleSuffix)) return std::nullopt;
    name.remove_suffix(kScheduleSuffix.size());
    if (name.empty() || (name.size() > 1 && name[0] == '0')) return std::nullopt;
    uid_t uid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), uid);
    if (ec != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return uid;
}

}  // namespace solvane::wake
