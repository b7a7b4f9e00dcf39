#include "data_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wake/files.hpp"
#include "wake/folder_layout.hpp"

namespace solvane::helper {

namespace {

using wake::open_folder;
using wake::UniqueFd;
using wake::write_all;

// Trimmed to half the bound, so trimming is rare; and to a number of lines
// an eye can scan.
constexpr std::size_t kKeptLogBytes = wake::kMaxLogBytes / 2;
constexpr std::size_t kKeptLogLines = 200;
constexpr std::time_t kStaleAfterSeconds = 60;

std::string error_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// The last lines of the log that fit the kept size, written aside and
// renamed over it.
void trim_log(int dir, int log) {
    auto tail = wake::tail_of(log, kKeptLogBytes);
    if (!tail) return;
    std::string_view kept = *tail;
    std::size_t lines = 0;
    for (std::size_t at = kept.size(); at > 0; --at) {
        if (kept[at - 1] == '\n' && at != kept.size() && ++lines == kKeptLogLines) {
            kept.remove_prefix(at);
            break;
        }
    }

    char temp[32];
    std::snprintf(temp, sizeof temp, ".helper.log.%08x", static_cast<unsigned>(std::random_device{}()));
    UniqueFd out(::openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return;
    if (!write_all(out.get(), kept) || ::fchmod(out.get(), 0644) != 0 || ::renameat(dir, temp, dir, "helper.log") != 0)
        ::unlinkat(dir, temp, 0);
}

// What wake::replace_file and trim_log create: ".<file>.<8 hex digits>",
// the file being helper.log (in the data folder) or an account's schedule
// (in the schedules folder).
bool is_temporary_name(std::string_view name, bool schedules) {
    constexpr std::size_t kSuffix = 9;  // ".<8 hex digits>"
    if (name.size() < 1 + kSuffix || name[0] != '.') return false;
    const auto suffix = name.substr(name.size() - kSuffix);
    if (suffix[0] != '.' || suffix.find_first_not_of("0123456789abcdef", 1) != std::string_view::npos) return false;
    const auto file = name.substr(1, name.size() - 1 - kSuffix);
    return schedules ? wake::account_of(file).has_value() : file == wake::kLogName;
}

// A folder the helper trusts: itself, owned by the helper's account, and
// either writable by no one else or sticky (then no one else can rename or
// remove what the helper placed there).
std::optional<std::string> untrusted(int fd, std::string_view what, bool may_be_shared) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::string(what) + ": " + std::strerror(errno);
    if (st.st_uid != ::geteuid()) return std::string(what) + " belongs to uid " + std::to_string(st.st_uid);
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && !(may_be_shared && (st.st_mode & S_ISVTX)))
        return std::string(what) + " is writable by other accounts";
    return std::nullopt;
}

std::vector<std::string> names_in(int dir) {
    std::vector<std::string> names;
    // The listing gets a descriptor of its own; `dir` stays with the caller.
    UniqueFd for_listing(::dup(dir));
    if (!for_listing) return names;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(for_listing.get()), ::closedir);
    if (!listing) return names;
    (void)for_listing.release();  // closedir closes it now
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

int remove_stale_in(int dir, bool schedules) {
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const auto& name : names_in(dir)) {
        if (!is_temporary_name(name, schedules)) continue;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleAfterSeconds) continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace

std::string escape_control(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        char escape[8];
        if (c < 0x20 || c == 0x7f) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else if (c == 0xc2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(line[i + 1]) <= 0x9f) {
            // C1 controls, U+0080 to U+009F, are two bytes in UTF-8.
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(line[++i]));
            out += escape;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

DataFolder::Schedules DataFolder::read_schedules() const {
    Schedules found;
    UniqueFd dir = open_folder(dir_);
    if (!dir) {
        if (errno != ENOENT) found.problem = error_text("cannot open the data folder " + dir_.string());
        return found;
    }
    if (auto problem = untrusted(dir.get(), "the data folder", false)) {
        found.problem = problem;
        return found;
    }
    UniqueFd schedules(::openat(dir.get(), std::string(wake::kSchedulesFolder).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!schedules) {
        if (errno != ENOENT) found.problem = error_text("cannot open the schedules folder");
        return found;
    }
    if (auto problem = untrusted(schedules.get(), "the schedules folder", true)) {
        found.problem = problem;
        return found;
    }
    for (auto& name : names_in(schedules.get())) {
        const auto uid = wake::account_of(name);
        if (!uid) continue;  // temporaries and anything else are no schedule
        struct stat entry {};
        if (::fstatat(schedules.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone again
        AccountFile file{name, *uid, entry.st_uid, std::string(), false};
        if (entry.st_uid != *uid) {
            file.text = std::unexpected("made by uid " + std::to_string(entry.st_uid));
            // Only the folder's owner can take another account's entry away
            // in a sticky folder; a planted folder goes only while empty.
            file.removed = ::unlinkat(schedules.get(), name.c_str(), S_ISDIR(entry.st_mode) ? AT_REMOVEDIR : 0) == 0;
        } else {
            auto text = wake::read_small_file(schedules.get(), name, wake::kMaxScheduleBytes,
                                              [&](const struct stat& st) -> std::optional<std::string> {
                                                  if (st.st_uid != *uid) return "changed hands while read";
                                                  if (st.st_nlink != 1) return "has more than one link";
                                                  return std::nullopt;
                                              });
            if (!text) {
                file.text = std::unexpected(text.error());
            } else if (!*text) {
                continue;  // gone again
            } else {
                file.text = std::move(**text);
            }
        }
        found.files.push_back(std::move(file));
    }
    return found;
}

std::expected<void, std::string> DataFolder::append_log(std::string_view line) const {
    UniqueFd dir = open_folder(dir_);
    if (!dir) return std::unexpected(error_text("cannot open the data folder " + dir_.string()));
    UniqueFd log(::openat(dir.get(), "helper.log",
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!log) return std::unexpected(error_text("cannot open helper.log"));
    struct stat st {};
    // A hard link to some other file would make root append to it.
    if (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return std::unexpected("helper.log is not a plain file of its own");
    // Written by the helper alone, read by everyone's app.
    if (st.st_uid != ::geteuid()) return std::unexpected("helper.log belongs to uid " + std::to_string(st.st_uid));
    if ((st.st_mode & 07777) != 0644) ::fchmod(log.get(), 0644);
    const std::string text = escape_control(line) + '\n';
    if (!write_all(log.get(), text)) return std::unexpected(error_text("cannot write helper.log"));
    if (static_cast<std::uintmax_t>(st.st_size) + text.size() > wake::kMaxLogBytes) trim_log(dir.get(), log.get());
    return {};
}

int DataFolder::remove_stale_temporaries() const {
    UniqueFd dir = open_folder(dir_);
    if (!dir || untrusted(dir.get(), "", false)) return 0;
    int removed = remove_stale_in(dir.get(), false);
    UniqueFd schedules(::openat(dir.get(), std::string(wake::kSchedulesFolder).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (schedules && !untrusted(schedules.get(), "", true)) removed += remove_stale_in(schedules.get(), true);
    return removed;
}

}  // namespace solvane::helper
