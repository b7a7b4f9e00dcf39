#include "host/commands/helper_status.hpp"

#include <deque>

#include "host/commands/helper_layout.hpp"
#include "host/commands/process.hpp"
#include "host/commands/text.hpp"
#include "wake/bounded_read.hpp"
#include "wake/folder_layout.hpp"
#include "wake/wake_schedule.hpp"

namespace solvane::commands {

namespace {

constexpr std::size_t kLogTailLines = 10;

bool label_loaded(const Context& ctx, std::string_view label) {
    auto listed = ctx.run_program("launchctl", {"list"}, ctx.child_env);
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

    // Any local account can put anything under these names: whatever cannot
    // be read quickly and within bounds counts as no file.
    bool has_schedule = false;
    nlohmann::ordered_json next_wake = nullptr;
    // Under the account's name, only a file the account made is its schedule.
    auto own = [&](const struct stat& st) -> std::optional<std::string> {
        if (active.per_account && st.st_uid != ctx.uid) return "made by another account";
        return std::nullopt;
    };
    auto text = wake::read_small_file(active.schedule_dir, active.schedule_name, wake::kMaxScheduleBytes, own);
    if (text && *text && is_utf8(**text)) {
        if (auto schedule = wake::read_schedule(**text)) {
            if (schedule->next_wake) next_wake = *schedule->next_wake;
            has_schedule = schedule->next_wake && schedule->enabled;
        }
    }

    // The lines are taken from the log's end only; the helper keeps the log
    // within this bound, so normally that is all of it.
    nlohmann::ordered_json log_tail = nullptr;
    // The log is the root helper's own; one made by another account is not
    // its word.
    auto roots = [&](const struct stat& st) -> std::optional<std::string> {
        if (active.per_account && st.st_uid != 0 && st.st_uid != ctx.uid) return "not the helper's";
        return std::nullopt;
    };
    auto log = wake::read_tail(active.data_dir, wake::kLogName, wake::kMaxLogBytes, roots);
    if (log && *log && is_utf8(**log)) log_tail = last_lines(**log, kLogTailLines);

    nlohmann::ordered_json status;
    status["installed"] = installed;
    status["daemon_loaded"] = label_loaded(ctx, active.label);
    status["has_schedule"] = has_schedule;
    status["next_wake"] = next_wake;
    status["log_tail"] = log_tail;
    return status;
}

}  // namespace solvane::commands
