// Where the wake helpers live and which data folder is in use.
#pragma once

#include <filesystem>
#include <string_view>

#include "host/commands/context.hpp"

namespace solvane::commands {

inline constexpr std::string_view kCurrentLabel = "app.solvane.wakehelper";
inline constexpr std::string_view kLegacyLabel = "app.ringvale.wakehelper";
inline constexpr std::string_view kCurrentProgram = "/usr/local/bin/SolvaneWakeHelper";
inline constexpr std::string_view kLegacyProgram = "/usr/local/bin/RingvaleWakeHelper";
inline constexpr std::string_view kCurrentDataDir = "/Users/Shared/Solvane";
inline constexpr std::string_view kLegacyDataDir = "/Users/Shared/Ringvale";
inline constexpr std::string_view kLaunchDaemonsDir = "/Library/LaunchDaemons";

// Metadata readable through links; any error counts as missing.
bool path_exists(const std::filesystem::path& p);

bool current_helper_installed(const Context& ctx);
bool legacy_helper_installed(const Context& ctx);

// The data folder (and the launchd label that goes with it) in use now:
// the legacy one only while the legacy helper is the only one installed.
// The current helper reads each account's own schedule from the schedules
// folder; the legacy one reads the one shared schedule.json.
struct ActiveHelper {
    std::filesystem::path data_dir;
    std::string_view label;
    std::filesystem::path schedule_dir;  // the folder the account's schedule lies in
    std::string schedule_name;
    bool per_account = true;
};
ActiveHelper active_helper(const Context& ctx);

}  // namespace solvane::commands
