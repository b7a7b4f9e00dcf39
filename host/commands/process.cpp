#include "host/commands/process.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace solvane::commands {

namespace {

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

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    for (auto& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

// The program's file as execvp would find it, but in the children's PATH
// rather than the host's own.
std::expected<std::string, int> locate(const std::string& program, const Environment& overrides) {
    if (program.find('/') != std::string::npos) return program;
    const auto it = overrides.find("PATH");
    const std::string path = it != overrides.end() ? it->second : own_search_path();
    int failure = ENOENT;
    std::size_t start = 0;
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

std::expected<pid_t, std::string> spawn(const std::string& program, const std::vector<std::string>& args,
                                        const Environment& overrides, posix_spawn_file_actions_t* actions) {
    auto file = locate(program, overrides);
    if (!file) return std::unexpected(std::strerror(file.error()));
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = environment_with(overrides);
    auto argv_p = pointers(argv);
    auto env_p = pointers(env);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, file->c_str(), actions, nullptr, argv_p.data(), env_p.data());
    if (rc != 0) return std::unexpected(std::strerror(rc));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

std::string own_search_path() {
    const char* own = std::getenv("PATH");
    return own != nullptr ? own : "/usr/bin:/bin";
}

std::expected<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& args,
                                                const Environment& overrides) {
    auto pid = spawn(program, args, overrides, nullptr);
    if (!pid) return std::unexpected(pid.error());
    std::thread([p = *pid] { wait_for(p); }).detach();
    return {};
}

std::expected<Finished, std::string> run_captured(const std::string& program, const std::vector<std::string>& args,
                                                  const Environment& overrides) {
    std::array<int, 2> out_pipe{}, err_pipe{};
    if (pipe2(out_pipe.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (pipe2(err_pipe.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    FileActions actions;
    for (const auto& [from, to] :
         {std::pair{out_write.get(), STDOUT_FILENO}, std::pair{err_write.get(), STDERR_FILENO}})
        if (const int rc = posix_spawn_file_actions_adddup2(actions.get(), from, to); rc != 0)
            return std::unexpected(std::strerror(rc));
    auto pid = spawn(program, args, overrides, actions.get());
    if (!pid) return std::unexpected(pid.error());
    out_write.reset();
    err_write.reset();

    Finished done;
    std::array<pollfd, 2> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&done.out, &done.err};
    int open_count = 2;
    std::array<char, 4096> buf{};
    while (open_count > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buf.data(), buf.size());
            if (n > 0) {
                sinks[i]->append(buf.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = wait_for(*pid);
    if (status >= 0 && WIFEXITED(status)) done.exit_code = WEXITSTATUS(status);
    done.succeeded = done.exit_code == 0;
    return done;
}

}  // namespace solvane::commands
