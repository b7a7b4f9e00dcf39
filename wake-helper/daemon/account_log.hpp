// What the helper logs about each account's schedule: a line when what it
// makes of a file changes, each naming the account, and no more than a
// bounded number of lines per account in a while, so that one account
// changing or planting files without end cannot push the others' lines out
// of the bounded log.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace solvane::helper {

class AccountLog {
public:
    // A burst of this many lines, then one more for every kRefillSeconds.
    static constexpr int kBurst = 10;
    static constexpr std::time_t kRefillSeconds = 60;

    explicit AccountLog(std::function<void(const std::string&)> write) : write_(std::move(write)) {}

    // Notes what was made of file `name` in this round; `actor` is the
    // account that made the entry, whose allowance the line is charged to.
    void note(const std::string& name, uid_t actor, const std::string& line, std::time_t now);

    // Forgets the files not noted since the last call, so a file that comes
    // back is logged again.
    void end_round();

private:
    struct Allowance {
        double lines = kBurst;
        std::time_t at = 0;
        bool held_back = false;  // the "held back" line was written
    };
    std::function<void(const std::string&)> write_;
    std::map<std::string, std::string> last_;  // per file: the last line noted
    std::set<std::string> seen_;
    std::map<uid_t, Allowance> allowance_;
};

}  // namespace solvane::helper
