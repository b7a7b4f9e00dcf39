// The RTC wake alarm (sysfs wakealarm): epoch seconds at which the machine
// wakes from suspend; 0 clears it. A new time is only accepted once the old
// one is cleared, so setting always clears first.
#pragma once

#include <ctime>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace solvane::helper {

std::expected<void, std::string> set_wake_alarm(const std::filesystem::path& file, std::optional<std::time_t> when);

// What the RTC holds now: nullopt when no alarm is set (it reads empty, or 0).
// The alarm also changes without us (it fires, or another program sets it),
// so what we wrote is never taken for what it holds.
std::expected<std::optional<std::time_t>, std::string> read_wake_alarm(const std::filesystem::path& file);

}  // namespace solvane::helper
