/*
 * Finds this process's live children by scanning /proc, and waits for them to end by polling that
 * scan while turning the GLib main loop. Nothing is cached: each round of the wait takes a new
 * list.
 */
#include "engine_processes.hpp"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shell::gtk {

std::vector<pid_t> running_children(std::string_view prefix) {
    std::vector<pid_t> found;
    const pid_t self = ::getpid();
    // With an error code, a /proc that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat)) continue;  // ended meanwhile
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const auto open = stat.find('(');
        // Searching from the end keeps brackets inside the name: "12 (a) b) S 7" gives the name
        // "a) b", state S and parent 7.
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        char state = '?';
        long parent = 0;
        if (!(rest >> state >> parent)) continue;
        if (parent != self || state == 'Z' || state == 'X' || !comm.starts_with(prefix)) continue;
        found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool wait_for_children(std::string_view prefix, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Handles what is ready without blocking, so ended children can be reaped before the next
        // look.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (running_children(prefix).empty()) return true;
        // Tested after the look, so even a zero limit checks once.
        if (std::chrono::steady_clock::now() >= end) return false;
        g_usleep(20 * 1000);
    }
}

}  // namespace shell::gtk
