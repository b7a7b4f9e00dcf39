// The data folder, as the privileged daemon must treat it: root's own, with
// the sticky `schedules` folder inside that any local account can write
// into. Nothing there is followed through a link, nothing but a plain file of
// its account is read, and never more of it than a fixed bound.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "wake/bounded_read.hpp"

namespace solvane::helper {

class DataFolder {
public:
    explicit DataFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // One account's schedule file as found in a round.
    struct AccountFile {
        std::string name;
        uid_t uid = 0;                                 // the account its name stands for
        uid_t owner = 0;                               // who made the entry: the one a log line is charged to
        std::expected<std::string, std::string> text;  // the error: why it is refused
        bool removed = false;                          // a plant of another account, taken away
    };
    struct Schedules {
        std::optional<std::string> problem;  // the folders themselves cannot be trusted
        std::vector<AccountFile> files;
    };

    // Every account's schedule. A file is taken only when it is a regular
    // file with one link, owned by the account its name says and within the
    // size bound; one made by any other account under that name is removed,
    // since it would keep the rightful account from writing its own.
    Schedules read_schedules() const;

    // Appends one line to helper.log (control characters escaped), keeping
    // the log within wake::kMaxLogBytes.
    std::expected<void, std::string> append_log(std::string_view line) const;

    // Removes temporary files that a writer killed mid-write left behind, in
    // the data folder and in the schedules folder:
    // only regular files under the writers' temporary names, a minute old or
    // more (a live writer needs milliseconds), never through a link.
    // Returns how many went.
    int remove_stale_temporaries() const;

private:
    std::filesystem::path dir_;
};

// `line` with control characters (C0, DEL, C1) and the backslash written as
// escapes, so that no text from the schedule can start a log line of its own.
std::string escape_control(std::string_view line);

}  // namespace solvane::helper
