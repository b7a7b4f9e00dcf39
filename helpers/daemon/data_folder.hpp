// The shared data folder, as the privileged daemon must treat it: any local
// user can write there, so nothing in it is followed through a link, and
// nothing but a plain file of sane size is read.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::helper {

class DataFolder {
public:
    explicit DataFolder(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& path() const { return dir_; }

    // The schedule text; nullopt when there is no such plain file. An error
    // for a folder or file that cannot be used.
    std::expected<std::optional<std::string>, std::string> read_schedule() const;

    // Appends one line to helper.log, keeping the log bounded.
    std::expected<void, std::string> append_log(std::string_view line) const;

private:
    std::filesystem::path dir_;
};

}  // namespace solvane::helper
