// Waits until an account's schedule in the data folder's schedules folder
// may have changed, a stop is requested, or the re-check is due. Either
// folder may be missing, or deleted and made again: each one's parent is
// watched for its return, so the watch is back at once rather than at the
// next re-check.
#pragma once

#include <filesystem>

#include "boot_clock.hpp"
#include "wake/unique_fd.hpp"

namespace solvane::helper {

class FolderWatch {
public:
    explicit FolderWatch(std::filesystem::path dir);

    enum class Woken { changed, due, stop };

    // Returns `changed` after a change to an account's schedule or to the
    // folders themselves, `stop` when `stop_fd` becomes readable, `due` at `deadline`.
    // Other events in the folder (the log, temporary files) are read and
    // ignored; they never move the deadline. Time spent suspended counts
    // towards the deadline, so a deadline passed in sleep is due on resume.
    Woken wait(BootClock::time_point deadline, int stop_fd);

private:
    void arm();
    bool read_events();  // true when one of them matters

    std::filesystem::path dir_;
    wake::UniqueFd inotify_;
    wake::UniqueFd timer_;  // poll's own timeout stops while suspended
    int folder_watch_ = -1;
    int parent_watch_ = -1;
    int schedules_watch_ = -1;
};

}  // namespace solvane::helper
