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
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

#include "host/commands/process.hpp"

namespace solvane::commands {

// What each tool may take: the status query must answer while the person
// looks at the panel; the administrator dialog stays as long as the person
// leaves it open, within reason.
RunLimits tool_limits(std::string_view program);
std::expected<Finished, std::string> run_with_tool_limits(const std::string& program,
                                                          const std::vector<std::string>& args,
                                                          const Environment& overrides);

// The one keep-awake program the host keeps: replacing or dropping it ends
// the previous one.
class KeepAwakeHold {
public:
    KeepAwakeHold() = default;
    KeepAwakeHold(const KeepAwakeHold&) = delete;
    KeepAwakeHold& operator=(const KeepAwakeHold&) = delete;
    ~KeepAwakeHold() { current_.stop(); }
    void replace(Started next) {
        std::lock_guard lock(mutex_);
        std::swap(current_, next);
        next.stop();
    }

private:
    std::mutex mutex_;
    Started current_;
};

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
    std::function<Starter> start_program = start_detached;
    std::function<Runner> run_program = run_with_tool_limits;
    // The keep-awake hold now in force: a new one replaces it, and it ends
    // with the handler (and with the host, however that ends: see power.cpp).
    std::shared_ptr<KeepAwakeHold> keep_awake = std::make_shared<KeepAwakeHold>();

    // A path of the system's layout ("/Users/Shared/Solvane") under `root`.
    std::filesystem::path at(std::string_view absolute) const;
};

// The real surroundings: "/" as root, the shell's resource folder, the
// system clock; on Linux the shipped stand-ins for the macOS tools come first
// on the children's PATH.
Context default_context();

}  // namespace solvane::commands
