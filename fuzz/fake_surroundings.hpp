// Surroundings for the command bodies under a fuzzer: a private temporary
// root, a process runner that starts nothing and answers as it is told, and a
// clock and time zone set per input. One instance serves a whole fuzzing run.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/context.hpp"

namespace solvane::fuzzing {

class FakeSurroundings {
public:
    FakeSurroundings();
    ~FakeSurroundings();
    FakeSurroundings(const FakeSurroundings&) = delete;
    FakeSurroundings& operator=(const FakeSurroundings&) = delete;

    // Empties the root and takes from the input which helper is installed,
    // what lies in its data folders, the time, the zone and what the fake
    // tools answer.
    void arrange(FuzzedDataProvider& input);

    const commands::Context& context() const { return context_; }
    const std::filesystem::path& root() const { return root_; }
    std::chrono::system_clock::time_point now() const { return now_; }
    bool current_installed() const { return current_installed_; }
    bool legacy_installed() const { return legacy_installed_; }
    // The programs the commands asked for, each as its name and arguments.
    const std::vector<std::vector<std::string>>& started() const { return started_; }
    // Whether the folder and file outside the root that planted links point
    // at are as they were made: nothing was written through a link.
    bool decoy_intact() const;

private:
    std::filesystem::path base_;  // holds root/ and resources/
    std::filesystem::path root_;
    std::filesystem::path decoy_;  // a folder holding one file, outside root/
    commands::Context context_;
    std::chrono::system_clock::time_point now_{};
    bool current_installed_ = false;
    bool legacy_installed_ = false;
    bool resources_found_ = true;
    std::optional<std::string> start_failure_;
    std::expected<commands::Finished, std::string> launchctl_;
    std::expected<commands::Finished, std::string> osascript_;
    std::vector<std::vector<std::string>> started_;
};

// The instance of this process, made on first use and removed at exit.
FakeSurroundings& surroundings();

}  // namespace solvane::fuzzing
