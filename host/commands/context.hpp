// What the command bodies take from their surroundings: where the file system
// starts, where the shipped resources lie, the environment their children get,
// how programs are started and the clock. The release build uses the real
// ones; tests point them at a temporary root, fake tools and a fixed time, and
// the fuzz targets replace the process runner so that nothing is started.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

#include "host/commands/process.hpp"

namespace solvane::commands {

struct Context {
    std::filesystem::path root = "/";
    std::function<std::expected<std::filesystem::path, std::string>()> resource_dir;
    // Variables set (or replaced) in the environment of started programs;
    // PATH here is also where programs are looked up by name.
    std::map<std::string, std::string> child_env;
    std::function<std::chrono::system_clock::time_point()> now;
    // The account whose schedule the commands write and read.
    uid_t uid = ::getuid();
    // Every program a command starts goes through these two.
    std::function<decltype(start_detached)> start_program = start_detached;
    std::function<decltype(run_captured)> run_program = run_captured;

    // A path of the system's layout ("/Users/Shared/Solvane") under `root`.
    std::filesystem::path at(std::string_view absolute) const;
};

// The real surroundings: "/" as root, the shell's resource folder, the
// system clock; on Linux the shipped stand-ins for the macOS tools come first
// on the children's PATH.
Context default_context();

}  // namespace solvane::commands
