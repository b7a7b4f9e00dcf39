// The shared data folder, as the privileged daemon must treat it: any local
// user can write there, so nothing in it is followed through a link, nothing
// but a plain file is read, and never more of it than a fixed bound.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "wake/bounded_read.hpp"

namespace solvane::helper {

class DataFolder {
public:
    explicit DataFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The schedule text; nullopt when there is none. An error for a folder
    // or file that cannot be used.
    wake::ReadResult read_schedule() const;

    // Appends one line to helper.log (control characters escaped), keeping
    // the log within wake::kMaxLogBytes.
    std::expected<void, std::string> append_log(std::string_view line) const;

    // Removes temporary files that a writer killed mid-write left behind:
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
