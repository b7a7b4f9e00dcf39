// Temporary folders, files and fake tools for tests that run real programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    explicit TempDir(std::string_view tag = "solvane");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view rel) const { return path_ / rel; }

private:
    fs::path path_;
};

void write_file(const fs::path& file, std::string_view content);
std::string read_file(const fs::path& file);
// The process's state letter from /proc (Z for a zombie), or none once it is
// gone, also when it goes between finding its entry and reading it.
std::optional<char> process_state(pid_t pid);
// An executable bash script with the given body.
void write_script(const fs::path& file, std::string_view body);
// A fake tool that writes its arguments, one per line, to
// <record_dir>/<name>.<pid>, then runs `then` (more bash).
void write_recording_tool(const fs::path& dir, std::string_view name, const fs::path& record_dir,
                          std::string_view then = "");
// Records of one fake tool, each the list of its arguments, in no order.
std::vector<std::vector<std::string>> records(const fs::path& record_dir, std::string_view name);

// Polls until `done` holds or a generous limit passes (for detached children
// that run on their own time); returns whether it held.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20));

// Runs `call` in a child process and returns what it returned, or nullopt
// when it did not finish within `limit` (the child is then killed): a test
// that hangs fails instead of stopping the whole run.
std::optional<std::string> within(std::chrono::seconds limit, const std::function<std::string()>& call);

// Sets TZ for the test's lifetime.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz);
    ~ScopedTz();

private:
    std::string old_;
    bool had_ = false;
};

// The instant of a UTC date-time.
std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s, int ms = 0);

// The same in whole seconds: a system_clock time point cannot hold years past 2262.
std::time_t utc_seconds(int y, int mo, int d, int h, int mi, int s = 0);

// What the RTC's wakealarm file holds for a UTC date-time: its seconds and a line feed.
std::string epoch_line(int y, int mo, int d, int h, int mi);

}  // namespace solvane::testing
