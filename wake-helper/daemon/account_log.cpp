/*
 * Decides which status lines reach the log. A line equal to the file's last one is dropped; a
 * changed one is charged to the acting account's allowance, which refills with time, and the first
 * line refused is replaced by a single notice. Call end_round() after all files of a round are
 * noted, since it forgets those not seen.
 */
#include "account_log.hpp"

#include <algorithm>

namespace solvane::helper {

void AccountLog::note(const std::string& name, uid_t actor, const std::string& line, std::time_t now) {
    seen_.insert(name);
    auto& last = last_[name];
    if (last == line) return;
    // Stored before the allowance is checked, so a line held back is not tried again while it
    // stays the same.
    last = line;

    auto [it, fresh] = allowance_.try_emplace(actor);
    Allowance& a = it->second;
    if (fresh) a.at = now;
    const auto elapsed = std::max<std::time_t>(0, now - a.at);
    // With 0.5 left, 90 seconds add 1.5 and make 2. A clock set back adds nothing.
    a.lines = std::min<double>(kBurst, a.lines + static_cast<double>(elapsed) / kRefillSeconds);
    a.at = now;
    if (a.lines >= 1) {
        a.lines -= 1;
        a.held_back = false;
        write_(line);
    } else if (!a.held_back) {
        a.held_back = true;
        write_("uid " + std::to_string(actor) + ": more changes than the log takes from one account, " +
               "further lines held back for a while");
    }
}

void AccountLog::end_round() {
    std::erase_if(last_, [&](const auto& entry) { return !seen_.contains(entry.first); });
    seen_.clear();
}

}  // namespace solvane::helper
