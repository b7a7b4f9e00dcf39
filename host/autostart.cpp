/*
 * Writes, checks and removes the desktop entry that starts the program at login. Enabling builds
 * the whole text first, then creates the folder and replaces the file; the check reads the same
 * file back line by line. Both send their path through follow_home_links and so reach the same
 * target, while disable works on the path as given. No state is kept between calls: the file
 * itself is the record.
 */
#include "host/autostart.hpp"

#include <algorithm>
#include <system_error>

#include "host/commands/schedule_file.hpp"
#include "host/commands/text.hpp"
#include "wake/bounded_read.hpp"
#include "wake/files.hpp"
#include "shell/xdg.hpp"

namespace solvane::autostart {
namespace {

// Characters that make the desktop entry's Exec split or expand an argument
// unless it is quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

bool has_control_character(std::string_view text) {
    // The bytes are read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative and pass for control characters.
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// A string value of a desktop entry: only the backslash needs escaping once
// control characters are ruled out.
std::string escape_value(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One argument of Exec: quoted when it holds a reserved character, with
// the four characters that stay special inside quotes escaped; '%' doubled
// because Exec gives it a meaning of its own (field codes).
std::string exec_argument(std::string_view argument) {
    const bool quote = argument.find_first_of(kReserved) != std::string_view::npos;
    std::string out;
    if (quote) out += '"';
    for (const char c : argument) {
        // Two layers of escaping apply, since a reader undoes the string value first and the
        // quoting second. For /opt/a$b the dollar sign calls for quotes and gets a backslash,
        // giving "/opt/a\$b"; escape_value then doubles that backslash, and the file holds
        // "/opt/a\\$b".
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    if (quote) out += '"';
    return escape_value(out);
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // A carriage return is dropped at the end too, so lines of a file with CRLF endings still
    // compare equal.
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::filesystem::path entry_file(std::string_view app_id, const char* xdg_config_home, const char* home) {
    return shell::xdg_home(xdg_config_home, home, ".config") / "autostart" / (std::string(app_id) + ".desktop");
}

std::expected<std::string, std::string> entry_text(const Entry& entry) {
    const std::string command = entry.command.string();
    if (!entry.command.is_absolute()) return std::unexpected("the program's path is not absolute: " + command);
    // A path that lossy decoding changes was not valid UTF-8. The message carries the decoded
    // form, as the raw bytes could not be shown as text.
    if (has_control_character(command) || commands::decode_lossy(command) != command)
        return std::unexpected("the program's path cannot be written into a login entry: " +
                               commands::decode_lossy(command));
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + escape_value(entry.name) + "\n";
    text += "Comment=" + escape_value(entry.comment) + "\n";
    text += "Icon=" + escape_value(entry.app_id) + "\n";
    // TryExec: once the program is removed the session skips the entry
    // instead of failing to start it at every login.
    text += "TryExec=" + escape_value(command) + "\n";
    text += "Exec=" + exec_argument(command) + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::filesystem::path follow_home_links(const std::filesystem::path& file, const std::filesystem::path& home) {
    if (home.empty()) return file;
    std::error_code error;
    const auto real_home = std::filesystem::canonical(home, error);
    if (error) return file;
    // weakly_canonical accepts a path whose last parts do not exist yet, which is the case before
    // the entry is first written.
    const auto resolved = std::filesystem::weakly_canonical(file, error);
    if (error) return file;
    // Compares whole path components, not characters: with the home /home/a, the path /home/ab/x
    // differs at "ab" and counts as outside. The home was made canonical first, so a home that is
    // itself reached through a link still matches.
    const auto [in_home, _] = std::mismatch(real_home.begin(), real_home.end(), resolved.begin(), resolved.end());
    return in_home == real_home.end() ? resolved : file;
}

bool is_enabled(const std::filesystem::path& given, const std::filesystem::path& home) {
    const auto file = follow_home_links(given, home);
    // An autostart entry is a few hundred bytes; anything far larger is not ours.
    const auto text = wake::read_small_file(file.parent_path(), file.filename().string(), 64 * 1024);
    // A failed read and a read that finds no text both answer "not enabled"; the caller cannot
    // tell them apart.
    if (!text || !*text) return false;
    bool in_entry = false;
    std::string_view rest = **text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string line = trim(rest.substr(0, end));
        // A last line without a newline is still handled: end is npos, the whole rest becomes the
        // line, and the empty view ends the loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.starts_with('[')) {
            // Keys count in the main group alone; a Hidden=true under another heading, such as an
            // action's, must not switch the entry off.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_entry || equals == std::string::npos) continue;
        const std::string key = trim(std::string_view(line).substr(0, equals));
        const std::string value = trim(std::string_view(line).substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    // Neither key is required: an entry that mentions none of them counts as enabled.
    return true;
}

std::expected<void, std::string> enable(const std::filesystem::path& given, const Entry& entry,
                                        const std::filesystem::path& home) {
    const auto file = follow_home_links(given, home);
    // Built before anything on disk is touched, so a command that cannot be written leaves the old
    // entry and the folders as they were.
    const auto text = entry_text(entry);
    if (!text) return std::unexpected(text.error());
    const std::filesystem::path folder = file.parent_path();
    if (auto made = commands::create_folder(folder); !made)
        return std::unexpected("cannot create " + folder.string() + ": " + made.error());
    if (auto written = wake::replace_file(folder, file.filename().string(), *text, std::nullopt); !written)
        return std::unexpected("cannot write " + file.string() + ": " + written.error());
    return {};
}

std::expected<void, std::string> disable(const std::filesystem::path& file) {
    std::error_code error;
    // remove tells of a missing file through its return value and leaves error clear, so disabling
    // twice succeeds.
    std::filesystem::remove(file, error);
    if (error) return std::unexpected("cannot remove " + file.string() + ": " + error.message());
    return {};
}

std::optional<std::filesystem::path> installed_launcher(const std::filesystem::path& app_dir,
                                                        const std::filesystem::path& launcher_relative) {
    // Normalised as text, without resolving links: /opt/x with ../bin/x gives /opt/bin/x, even
    // when that is a link.
    const std::filesystem::path launcher = (app_dir / launcher_relative).lexically_normal();
    std::error_code error;
    const auto target = std::filesystem::canonical(launcher, error);
    if (error) return std::nullopt;
    const auto home = std::filesystem::canonical(app_dir, error);
    // The launcher's real file must lie directly in the resource folder; one in a subfolder is
    // refused as well. Both sides are canonical, so links on the way to either do not matter.
    if (error || target.parent_path() != home) return std::nullopt;
    // The launcher's own path is returned, not the target it was checked by.
    return launcher;
}

}  // namespace solvane::autostart
