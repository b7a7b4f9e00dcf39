/*
 * Starts child programs through posix_spawn, either left to run (start_detached) or waited for
 * with their output collected (run_captured). Both go through spawn, which looks the program up in
 * the children's PATH, builds its environment and makes it the leader of a new process group. A
 * detached child's state is shared between the handle and a reaping thread under one mutex. A
 * captured child is watched by a poll loop over its two pipes and a pidfd, with one deadline for
 * the whole run. Small owner classes release descriptors and spawn structures on each early
 * return.
 */
#include "host/commands/process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace solvane::commands {

namespace {

// The host's environment with the overrides on top. An overridden name is left out of the copy
// first, since two entries for one name would leave it to the child which one counts.
std::vector<std::string> environment_with(const Environment& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        auto name = entry.substr(0, entry.find('='));
        if (!overrides.contains(name)) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
}

// The null-terminated array posix_spawn expects. It points into the strings of `words`, which must
// therefore outlive it and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (auto& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

// The program's file as execvp would find it, but in the children's PATH
// rather than the host's own.
std::expected<std::string, int> locate(const std::string& program, const Environment& overrides) {
    // A name with a slash is taken as a path and not checked here; posix_spawn reports what is
    // wrong with it.
    if (program.find('/') != std::string::npos) return program;
    const auto it = overrides.find("PATH");
    const std::string path = it != overrides.end() ? it->second : own_search_path();
    // Becomes EACCES once a file of that name is found but may not be executed, so the caller
    // hears about permissions and not about a missing file, unless a later folder has a usable
    // one.
    int failure = ENOENT;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last entry counts. "/usr/bin:" has length 9: the
    // first round ends at 8, the second starts at 9 and finds an empty entry, which means the
    // current folder.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            failure = EACCES;
        }
        start = end + 1;
    }
    return std::unexpected(failure);
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Sole owner of a descriptor, with -1 for none. A move leaves -1 behind, so no number is closed
// twice; a second close could hit a descriptor opened in the meantime.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attr_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// Every child starts the same way: a process group of its own (ending the
// group ends what it started), signals as a fresh program has them (GLib and
// the web view's threads block and catch some), and only descriptors 0 to 2,
// whatever the host or its libraries opened without close-on-exec.
std::expected<pid_t, std::string> spawn(const std::string& program, const std::vector<std::string>& args,
                                        const Environment& overrides, FileActions& actions) {
    auto file = locate(program, overrides);
    if (!file) return std::unexpected(std::strerror(file.error()));
    // File actions run in the order they were added, so this must follow the caller's dup2
    // actions: closing first would take away the pipe ends they copy from.
    if (const int rc = posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1); rc != 0)
        return std::unexpected(std::strerror(rc));
    SpawnAttributes attr;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(attr.get(), &none);
    posix_spawnattr_setsigdefault(attr.get(), &all);
    // Group 0 means a group numbered like the child's own pid, which is why stop() and the timeout
    // can signal the negated pid.
    posix_spawnattr_setpgroup(attr.get(), 0);
    // The values set above take effect only through these flags.
    posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv[0] stays the name as the caller gave it, while the file executed is the one locate
    // found.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = environment_with(overrides);
    auto argv_p = pointers(argv);
    auto env_p = pointers(env);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, file->c_str(), actions.get(), attr.get(), argv_p.data(), env_p.data());
    if (rc != 0) return std::unexpected(std::strerror(rc));
    return pid;
}

// Reaps the child and returns its raw wait status, or -1 if waiting fails. An interrupting signal
// only restarts the wait.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

std::string describe_limit(const std::string& program, std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    // 120000 ms reads "120 s"; 1500 ms is no whole number of seconds and reads "1500 ms".
    const std::string span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return program + " did not end within " + span + " and was stopped";
}

}  // namespace

// The process group may be signalled only while its leader is not yet reaped:
// until then neither its number nor its group's can be handed out again.
struct Started::State {
    pid_t pid = -1;
    std::mutex mutex;
    bool reaped = false;
};

bool Started::running() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return !state_->reaped;
}

void Started::stop() const {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    // SIGTERM is a request: running() stays true until the child has ended and the thread has
    // reaped it.
    if (!state_->reaped) ::kill(-state_->pid, SIGTERM);
}

std::string own_search_path() {
    const char* own = std::getenv("PATH");
    // Only an unset PATH gets the default; one that is set but empty is returned as it is.
    return own != nullptr ? own : "/usr/bin:/bin";
}

std::expected<Started, std::string> start_detached(const std::string& program, const std::vector<std::string>& args,
                                                   const Environment& overrides) {
    FileActions actions;
    auto pid = spawn(program, args, overrides, actions);
    if (!pid) return std::unexpected(pid.error());
    // The thread holds its own reference, so the state outlives a handle that is dropped early.
    auto state = std::make_shared<Started::State>();
    state->pid = *pid;
    std::thread([state] {
        // Wait for the end without reaping, then reap under the lock that
        // stop() takes.
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        // The child has already ended, so wait_for returns at once and the lock is held only
        // briefly.
        std::lock_guard lock(state->mutex);
        wait_for(state->pid);
        state->reaped = true;
    }).detach();
    return Started(std::move(state));
}

std::expected<Finished, std::string> run_captured(const std::string& program, const std::vector<std::string>& args,
                                                  const Environment& overrides, RunLimits limits) {
    // Taken before the start, so the time needed to launch counts towards the limit.
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    std::array<int, 2> out_pipe{}, err_pipe{};
    // O_CLOEXEC keeps these ends out of programs started elsewhere in the host at the same moment.
    // The dup2 copies on 1 and 2 do not carry the flag, so the child keeps them.
    if (pipe2(out_pipe.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (pipe2(err_pipe.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    FileActions actions;
    for (const auto& [from, to] :
         {std::pair{out_write.get(), STDOUT_FILENO}, std::pair{err_write.get(), STDERR_FILENO}})
        if (const int rc = posix_spawn_file_actions_adddup2(actions.get(), from, to); rc != 0)
            return std::unexpected(std::strerror(rc));
    auto pid = spawn(program, args, overrides, actions);
    if (!pid) return std::unexpected(pid.error());
    // The host must give up its write ends, or the pipes would never report their end and the loop
    // below would run until the deadline.
    out_write.reset();
    err_write.reset();
    // Readable once the child has ended, so that a child that closed its
    // output early is still waited for within the limit.
    Fd ended(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));

    Finished done;
    // Slots 0 and 1 match `sinks` by index and slot 2 is the pidfd. poll skips negative
    // descriptors, so setting fd to -1 retires a slot.
    std::array<pollfd, 3> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0},
                              pollfd{ended.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&done.out, &done.err};
    int open_count = 2;
    bool exited = ended.get() < 0;  // without a pidfd the pipes' end stands for it
    std::array<char, 4096> buf{};
    bool timed_out = false;
    while (open_count > 0 || !exited) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        // The cast above cuts off fractions, so one millisecond is added to avoid waking just
        // short of the deadline. The cap keeps the value within int; with 120000 ms left, poll
        // waits 60000 and the loop works out the rest anew.
        const int wait_ms = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
        if (poll(fds.data(), fds.size(), wait_ms) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The exit alone does not end the loop, since output may still be waiting in the pipes.
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            exited = true;
            fds[2].fd = -1;
        }
        for (std::size_t i = 0; i < sinks.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buf.data(), buf.size());
            if (n > 0) {
                // With a limit of 1048576 bytes and 1048000 already kept, a read of 4096 adds 576;
                // later reads add nothing.
                const std::size_t room = limits.output_bytes - std::min(limits.output_bytes, sinks[i]->size());
                sinks[i]->append(buf.data(), std::min(room, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                // End of file or a real read error retires the stream; after EINTR it stays open
                // and is polled again.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // The group is killed before its leader is reaped, while the number still belongs to it. What
    // was collected so far is returned with the note added to `err`, and exit_code stays -1.
    if (timed_out) {
        ::kill(-*pid, SIGKILL);
        wait_for(*pid);
        done.timed_out = true;
        if (!done.err.empty() && !done.err.ends_with('\n')) done.err += '\n';
        done.err += describe_limit(program, limits.time);
        return done;
    }
    int status = wait_for(*pid);
    // Exit status 3 gives exit_code 3 and no success. A child ended by a signal, or a failed wait,
    // leaves -1, which also counts as failure.
    if (status >= 0 && WIFEXITED(status)) done.exit_code = WEXITSTATUS(status);
    done.succeeded = done.exit_code == 0;
    return done;
}

}  // namespace solvane::commands
