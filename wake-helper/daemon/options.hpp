// The daemon's command line.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace solvane::helper {

struct Options {
    std::filesystem::path data_dir = "/Users/Shared/Solvane";
    std::filesystem::path wakealarm = "/sys/class/rtc/rtc0/wakealarm";
    int recheck_seconds = 60;  // a missed change is still seen within this
    bool once = false;         // apply the schedule once and exit
};

// --data-dir DIR, --wakealarm FILE (or SOLVANE_WAKEALARM), --recheck SECONDS, --once.
std::expected<Options, std::string> parse_options(int argc, char** argv);

}  // namespace solvane::helper
