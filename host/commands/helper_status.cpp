#include "commands/helper_status.hpp"

#include <deque>

#include "commands/helper_layout.hpp"
#include "commands/process.hpp"
#include "commands/text.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::commands {

namespace {

constexpr std::size_t kLogTailLines = 10;

bool label_loaded(const Context& ctx, std::string_view label) {
    auto listed = run_captured("launchctl", {"list"}, ctx.child_env);
    if (!listed) return false;
    return decode_lossy(listed->out).find(label) != std::string::npos;
}

}  // namespace

bool is_wake_helper_installed(const Context& ctx) {
    return current_helper_installed(ctx) || legacy_helper_installed(ctx);
}

std::string last_lines(std::string_view text, std::size_t count) {
    std::deque<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lines.size() > count) lines.pop_front();
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

nlohmann::ordered_json wake_helper_status(const Context& ctx) {
    const bool installed = is_wake_helper_installed(ctx);
    const auto active = active_helper(ctx);

    bool has_schedule = false;
    nlohmann::ordered_json next_wake = nullptr;
    if (auto text = read_utf8_file(active.data_dir / "schedule.json")) {
        if (auto schedule = wake::read_schedule(*text)) {
            if (schedule->next_wake) next_wake = *schedule->next_wake;
            has_schedule = schedule->next_wake && schedule->enabled;
        }
    }

    nlohmann::ordered_json log_tail = nullptr;
    if (auto log = read_utf8_file(active.data_dir / "helper.log")) log_tail = last_lines(*log, kLogTailLines);

    nlohmann::ordered_json status;
    status["installed"] = installed;
    status["daemon_loaded"] = label_loaded(ctx, active.label);
    status["has_schedule"] = has_schedule;
    status["next_wake"] = next_wake;
    status["log_tail"] = log_tail;
    return status;
}

}  // namespace solvane::commands
