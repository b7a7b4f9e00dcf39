/*
 * Gives tests real files, fake command-line tools, child processes and fixed instants to work
 * with. Fake tools leave one record file per run, which is read back later as a list of arguments.
 * Work that finishes in its own time is either polled for or run in a forked child with a
 * deadline. Environment changes made through the time zone guard affect the whole process until
 * the guard is destroyed.
 */
#include "test_support.hpp"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace solvane::testing {

TempDir::TempDir(std::string_view tag) {
    std::string pattern = (fs::temp_directory_path() / (std::string(tag) + ".XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void write_file(const fs::path& file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const fs::path& file) {
    // A file that cannot be opened reads as empty, so polling for its content may start before it
    // exists.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<char> process_state(pid_t pid) {
    // Read through an istream: a process that ends mid-read makes the read
    // fail (ESRCH), which the stream reports as a failed read, not a throw.
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    // The process name stands in parentheses and may itself contain spaces or ")", so the last ")"
    // counts. In "42 (a) b) S 1" that is index 8, and the state letter S is at index 10.
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    return text[close + 2];
}

void write_script(const fs::path& file, std::string_view body) {
    write_file(file, "#!/bin/bash\n" + std::string(body) + "\n");
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

void write_recording_tool(const fs::path& dir, std::string_view name, const fs::path& record_dir,
                          std::string_view then) {
    std::string body = "record='" + (record_dir / name).string() + ".'$$\n";
    // The record is written under a temporary name and then renamed, so a reader sees it complete
    // or not at all. The record folder must already exist. A run without arguments still prints
    // one empty line, which reads back as a single empty argument.
    body += "printf '%s\\n' \"$@\" > \"$record.tmp\" && mv \"$record.tmp\" \"$record\"\n";
    body += std::string(then);
    write_script(dir / name, body);
}

std::vector<std::vector<std::string>> records(const fs::path& record_dir, std::string_view name) {
    std::vector<std::vector<std::string>> found;
    if (!fs::exists(record_dir)) return found;
    const std::string prefix = std::string(name) + ".";
    for (const auto& entry : fs::directory_iterator(record_dir)) {
        auto file = entry.path().filename().string();
        // The dot in the prefix keeps a tool's records apart from those of a tool whose name
        // merely starts the same.
        if (!file.starts_with(prefix) || file.ends_with(".tmp")) continue;
        std::istringstream in(read_file(entry.path()));
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        found.push_back(args);
    }
    return found;
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look, for a condition that came true during the final sleep; a limit of zero still
    // gets this one check.
    return done();
}

std::optional<std::string> within(std::chrono::seconds limit, const std::function<std::string()>& call) {
    int pipe_fds[2];
    // Close-on-exec keeps programs started by the call from holding the write end open, which
    // would delay the end of file the parent waits for.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // The child works on a copy of the process, so changes of uid or environment end with it, and
    // only the returned text gets back to the parent. It leaves through _exit, so the parent's
    // exit handlers and destructors do not run twice.
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string answer;
        try {
            answer = call();
        } catch (const std::exception& error) {
            answer = std::string("exception: ") + error.what();
        }
        for (std::size_t at = 0; at < answer.size();) {
            ssize_t n = ::write(pipe_fds[1], answer.data() + at, answer.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string answer;
    bool finished = false;
    // The pipe is emptied before waiting for the child, since an answer larger than the pipe's
    // buffer would otherwise block both sides.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd pfd{pipe_fds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
        if (n > 0) {
            answer.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        finished = true;  // the child closed its end: it has answered
        break;
    }
    ::close(pipe_fds[0]);
    // The kill must come before waitpid, which would otherwise wait for the hanging child without
    // end.
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished) return std::nullopt;
    return answer;
}

ScopedTz::ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
        // Remembers that TZ was set at all, so that an empty value is restored as empty and an
        // unset one is unset again.
        had_ = true;
        old_ = old;
    }
    ::setenv("TZ", tz, 1);
    ::tzset();
}

ScopedTz::~ScopedTz() {
    if (had_)
        ::setenv("TZ", old_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

std::time_t utc_seconds(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever TZ says. Years count from 1900 and months from 0, so
    // January 2099 is 199 and 0.
    return timegm(&tm);
}

std::string epoch_line(int y, int mo, int d, int h, int mi) {
    return std::to_string(utc_seconds(y, mo, d, h, mi)) + "\n";
}

std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s, int ms) {
    return std::chrono::system_clock::from_time_t(utc_seconds(y, mo, d, h, mi, s)) + std::chrono::milliseconds(ms);
}

}  // namespace solvane::testing
