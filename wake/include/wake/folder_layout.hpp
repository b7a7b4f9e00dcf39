// The files of the shared data folder and the sizes both sides keep to: the
// host refuses to write a schedule the helper would not read, and neither
// side reads more of a file than these bounds, whatever someone put there.
#pragma once

#include <cstddef>
#include <string_view>

namespace solvane::wake {

inline constexpr std::string_view kScheduleName = "schedule.json";
inline constexpr std::string_view kLogName = "helper.log";

// A schedule is four short fields; this leaves room for any sensible label.
inline constexpr std::size_t kMaxScheduleBytes = 64 * 1024;

// The helper keeps its log within this; the host shows lines from this much
// of its end.
inline constexpr std::size_t kMaxLogBytes = 64 * 1024;

}  // namespace solvane::wake
