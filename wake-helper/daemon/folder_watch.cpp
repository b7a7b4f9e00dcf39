#include "folder_watch.hpp"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "wake/folder_layout.hpp"

namespace solvane::helper {

FolderWatch::FolderWatch(std::filesystem::path dir)
    : dir_(std::move(dir)),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      timer_(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
    arm();
}

void FolderWatch::arm() {
    if (!inotify_) return;
    if (folder_watch_ < 0) {
        // The host replaces the file by renaming a new one over it; a plain
        // rewrite shows as a close after writing.
        folder_watch_ = ::inotify_add_watch(inotify_.get(), dir_.c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE |
                                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
    }
    if (schedules_watch_ < 0) {
        schedules_watch_ =
            ::inotify_add_watch(inotify_.get(), (dir_ / wake::kSchedulesFolder).c_str(),
                                IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ATTRIB |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
    }
    if (parent_watch_ < 0) {
        parent_watch_ =
            ::inotify_add_watch(inotify_.get(), dir_.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    }
}

bool FolderWatch::read_events() {
    bool relevant = false;
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        ssize_t n = ::read(inotify_.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // drained (EAGAIN)
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            const std::string_view name = ev->len > 0 ? std::string_view(ev->name) : std::string_view{};
            if (ev->mask & IN_Q_OVERFLOW) {
                relevant = true;  // events were lost: look again
            } else if (ev->wd == folder_watch_) {
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // Moved away, the watch would follow it: drop it and watch
                    // whatever comes back under the name.
                    if (!(ev->mask & IN_IGNORED)) ::inotify_rm_watch(inotify_.get(), folder_watch_);
                    folder_watch_ = -1;
                    relevant = true;
                } else if (name == wake::kSchedulesFolder) {
                    relevant = true;  // made, replaced or removed: watch what stands there now
                    if (schedules_watch_ >= 0) ::inotify_rm_watch(inotify_.get(), schedules_watch_);
                    schedules_watch_ = -1;
                }
            } else if (ev->wd == schedules_watch_) {
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    if (!(ev->mask & IN_IGNORED)) ::inotify_rm_watch(inotify_.get(), schedules_watch_);
                    schedules_watch_ = -1;
                    relevant = true;
                } else if (wake::account_of(name)) {
                    relevant = true;
                }
            } else if (ev->wd == parent_watch_) {
                if (ev->mask & IN_IGNORED) {
                    parent_watch_ = -1;
                } else if (name == dir_.filename().native()) {
                    relevant = true;  // the folder is back: watch it
                    if (folder_watch_ >= 0) ::inotify_rm_watch(inotify_.get(), folder_watch_);
                    if (schedules_watch_ >= 0) ::inotify_rm_watch(inotify_.get(), schedules_watch_);
                    folder_watch_ = schedules_watch_ = -1;
                }
            }
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    // Watch a folder that came back before the caller reads it, so that a
    // schedule written right after it was made is not missed.
    arm();
    return relevant;
}

FolderWatch::Woken FolderWatch::wait(BootClock::time_point deadline, int stop_fd) {
    using namespace std::chrono;
    const auto since_boot = deadline.time_since_epoch();
    const auto whole = duration_cast<seconds>(since_boot);
    itimerspec at{};
    at.it_value.tv_sec = whole.count();
    at.it_value.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(since_boot - whole).count());
    // Without the timer, poll's timeout below still ends the wait, only
    // later when the machine slept in between.
    const bool timed =
        timer_ && at.it_value.tv_sec > 0 && ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &at, nullptr) == 0;
    for (;;) {
        arm();
        const auto left = ceil<milliseconds>(deadline - BootClock::now());
        if (left.count() <= 0) return Woken::due;
        pollfd fds[3] = {{stop_fd, POLLIN, 0}, {inotify_.get(), POLLIN, 0}, {timed ? timer_.get() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 3, static_cast<int>(std::min<milliseconds::rep>(left.count(), 3600 * 1000)));
        if (ready < 0 && errno != EINTR) return Woken::due;  // cannot wait: act as if due
        if (fds[0].revents) return Woken::stop;
        if (fds[2].revents & POLLIN) {
            std::uint64_t expirations = 0;
            (void)::read(timer_.get(), &expirations, sizeof expirations);
            return Woken::due;
        }
        if ((fds[1].revents & POLLIN) && read_events()) return Woken::changed;
    }
}

}  // namespace solvane::helper
