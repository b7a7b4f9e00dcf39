// Waits until schedule.json in the data folder may have changed, or until a
// re-check is due. The folder may not exist yet; it is watched once it does.
#pragma once

#include <filesystem>

namespace solvane::helper {

class FolderWatch {
public:
    explicit FolderWatch(std::filesystem::path dir);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Returns after a change to schedule.json, after `seconds`, or early
    // when a signal arrives.
    void wait(int seconds);

private:
    void try_watch();

    std::filesystem::path dir_;
    int inotify_ = -1;
    int watch_ = -1;
};

}  // namespace solvane::helper
