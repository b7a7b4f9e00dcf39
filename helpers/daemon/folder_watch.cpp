#include "folder_watch.hpp"

#include <cstring>
#include <string_view>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace solvane::helper {

FolderWatch::FolderWatch(std::filesystem::path dir) : dir_(std::move(dir)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    try_watch();
}

FolderWatch::~FolderWatch() {
    if (inotify_ >= 0) ::close(inotify_);
}

void FolderWatch::try_watch() {
    if (inotify_ < 0 || watch_ >= 0) return;
    // The host replaces the file by renaming a new one over it; a plain
    // rewrite shows as a close after writing.
    watch_ = ::inotify_add_watch(inotify_, dir_.c_str(),
                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
}

void FolderWatch::wait(int seconds) {
    try_watch();
    if (watch_ < 0) {
        // Nothing to watch yet: sleep until the re-check (a signal ends it).
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, seconds * 1000);
        return;
    }
    pollfd pfd{inotify_, POLLIN, 0};
    for (;;) {
        if (::poll(&pfd, 1, seconds * 1000) <= 0) return;  // re-check due, or a signal
        alignas(inotify_event) char buf[4096];
        ssize_t n = ::read(inotify_, buf, sizeof buf);
        bool relevant = false;
        for (ssize_t off = 0; off < n;) {
            auto* ev = reinterpret_cast<inotify_event*>(buf + off);
            if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                watch_ = -1;  // the folder went away: watch it again once back
                relevant = true;
            } else if (ev->len > 0 && std::string_view(ev->name) == "schedule.json") {
                relevant = true;
            }
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
        // Log writes and the host's temporary files come through here too.
        if (relevant) return;
    }
}

}  // namespace solvane::helper
