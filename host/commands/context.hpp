// What the command bodies take from their surroundings: where the file system
// starts, where the shipped resources lie, the environment their children get
// and the clock. The release build uses the real ones; tests point them at a
// temporary root, fake tools and a fixed time.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace solvane::commands {

struct Context {
    std::filesystem::path root = "/";
    std::function<std::expected<std::filesystem::path, std::string>()> resource_dir;
    // Variables set (or replaced) in the environment of started programs;
    // PATH here is also where programs are looked up by name.
    std::map<std::string, std::string> child_env;
    std::function<std::chrono::system_clock::time_point()> now;

    // A path of the system's layout ("/Users/Shared/Solvane") under `root`.
    std::filesystem::path at(std::string_view absolute) const;
    std::string search_path() const;
};

// The real surroundings: "/" as root, the shell's resource folder, the
// system clock; on Linux the shipped stand-ins for the macOS tools come first
// on the children's PATH.
Context default_context();

}  // namespace solvane::commands
