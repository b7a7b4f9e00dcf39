/*
 * Appends escaped lines to a log that is cut back once it outgrows its bound, hands out the
 * schedule text, and clears leftover temporary files. Logging and cleanup open the folder once and
 * work relative to that descriptor, so a folder renamed midway does not redirect later steps. A
 * trim writes the kept lines to a temporary file and renames it over the log; its name must keep
 * the form the cleanup recognises, or an interrupted trim would leave its file behind.
 */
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

// Reads errno, so call it before anything else can overwrite the failed call's value.
std::string error_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// The last lines of the log that fit the kept size, written aside and
// renamed over it.
void trim_log(int dir, int log) {
    auto tail = wake::tail_of(log, kKeptLogBytes);
    if (!tail) return;
    std::string_view kept = *tail;
    std::size_t lines = 0;
    // Walks back from the end, not counting the newline that closes the last line. Were the limit
    // 2, "a\nb\nc\n" would reach its second counted newline after "a" and keep "b\nc\n". With
    // fewer lines the whole tail stays.
    for (std::size_t at = kept.size(); at > 0; --at) {
        if (kept[at - 1] == '\n' && at != kept.size() && ++lines == kKeptLogLines) {
            kept.remove_prefix(at);
            break;
        }
    }

    char temp[32];
    std::snprintf(temp, sizeof temp, ".helper.log.%08x", static_cast<unsigned>(std::random_device{}()));
    // O_EXCL makes a name that already exists, even as a link, fail instead of being opened. The
    // log then stays as it is, and the next append over the bound tries again.
    UniqueFd out(::openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out) return;
    // The umask can narrow the mode given to openat, hence the fchmod. The rename comes last, so
    // the log is replaced only by a fully written file.
    if (!write_all(out.get(), kept) || ::fchmod(out.get(), 0644) != 0 || ::renameat(dir, temp, dir, "helper.log") != 0)
        ::unlinkat(dir, temp, 0);
}

// What wake::replace_file and trim_log create: ".<file>.<8 hex digits>".
bool is_temporary_name(std::string_view name) {
    for (std::string_view file : {wake::kScheduleName, wake::kLogName}) {
        const std::string prefix = "." + std::string(file) + ".";
        if (!name.starts_with(prefix)) continue;
        const auto suffix = name.substr(prefix.size());
        return suffix.size() == 8 && suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    }
    return false;
}

}  // namespace

std::string escape_control(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
        // values below 0x20.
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
            // Doubling keeps escapes unambiguous: a real newline becomes \x0a, while those four
            // characters typed as text become \\x0a.
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

wake::ReadResult DataFolder::read_schedule() const {
    return wake::read_small_file(dir_, wake::kScheduleName, wake::kMaxScheduleBytes);
}

std::expected<void, std::string> DataFolder::append_log(std::string_view line) const {
    UniqueFd dir = open_folder(dir_);
    if (!dir) return std::unexpected(error_text("cannot open the data folder " + dir_.string()));
    // Opened for reading too, because trim_log reads the tail through this descriptor. O_NONBLOCK
    // and O_NOCTTY matter because the type is checked only after the open, on the descriptor
    // itself.
    UniqueFd log(::openat(dir.get(), "helper.log",
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!log) return std::unexpected(error_text("cannot open helper.log"));
    struct stat st {};
    // A hard link to some other file would make root append to it.
    if (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return std::unexpected("helper.log is not a plain file of its own");
    const std::string text = escape_control(line) + '\n';
    if (!write_all(log.get(), text)) return std::unexpected(error_text("cannot write helper.log"));
    // st_size predates the write, so the new text is added to it. A failed trim is not reported,
    // as the line is already in the log.
    if (static_cast<std::uintmax_t>(st.st_size) + text.size() > wake::kMaxLogBytes) trim_log(dir.get(), log.get());
    return {};
}

int DataFolder::remove_stale_temporaries() const {
    UniqueFd dir = open_folder(dir_);
    if (!dir) return 0;
    // The listing gets a descriptor of its own; `dir` stays for the removals.
    UniqueFd for_listing(::dup(dir.get()));
    if (!for_listing) return 0;
    // fdopendir takes over the descriptor only on success, so for_listing lets go of it after the
    // null check; otherwise it would leak or be closed twice.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(for_listing.get()), ::closedir);
    if (!listing) return 0;
    (void)for_listing.release();  // closedir closes it now
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!is_temporary_name(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // At 59 seconds a file stays, at 60 it goes; a modification time in the future gives a
        // negative age and also stays.
        if (now - st.st_mtime < kStaleAfterSeconds) continue;
        if (::unlinkat(dir.get(), entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace solvane::helper
