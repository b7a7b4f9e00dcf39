/*
 * Finds a bundled shell script, wraps it in two layers of quoting and has osascript run it with
 * administrator rights, then turns the outcome into a command result. The install and uninstall
 * entry points share run_script and differ only in the Direction they pass and in the success
 * text. Failures before the launch, such as a missing script, and after it, such as a dismissed
 * password prompt, come back alike as run_script's error string.
 */
#include "host/commands/helper_install.hpp"

#include <filesystem>
#include <optional>

#include "host/commands/helper_layout.hpp"
#include "host/commands/process.hpp"
#include "host/commands/text.hpp"

namespace solvane::commands {

namespace {

// The texts of one direction (install or uninstall).
struct Direction {
    std::string_view script;
    std::string_view not_found;
    std::string_view cannot_run;
    std::string_view cancelled;
    std::string_view failed;
    bool pass_helpers_dir;
};

constexpr Direction kInstall{"install.sh",
                             "Install script not found at: ",
                             "Failed to run installer: ",
                             "Installation vom Benutzer abgebrochen.",
                             "Installation fehlgeschlagen: ",
                             true};
constexpr Direction kUninstall{"uninstall.sh",
                               "Uninstall script not found at: ",
                               "Failed to run uninstaller: ",
                               "Deinstallation vom Benutzer abgebrochen.",
                               "Deinstallation fehlgeschlagen: ",
                               false};

// On success: osascript's standard output.
std::expected<std::string, std::string> run_script(const Context& ctx, const Direction& d) {
    auto resources = ctx.resource_dir ? ctx.resource_dir() : std::unexpected(std::string("no resource folder"));
    if (!resources) return std::unexpected("Resource dir error: " + resources.error());
    const auto helpers = *resources / "helpers";
    const auto script = helpers / d.script;
    if (!path_exists(script)) return std::unexpected(std::string(d.not_found) + script.string());

    // Two parsers read this path, so it is quoted for the shell first and for AppleScript second.
    // A folder named it's becomes 'it'\''s' here; admin_statement then doubles the backslash to
    // 'it'\\''s', which AppleScript turns back into the shell's form.
    std::string command = "bash " + shell_word(script.string());
    if (d.pass_helpers_dir) command += " " + shell_word(helpers.string());
    auto finished = ctx.run_program("osascript", {"-e", admin_statement(command)}, ctx.child_env);
    if (!finished) return std::unexpected(std::string(d.cannot_run) + finished.error());
    if (finished->succeeded) return decode_lossy(finished->out);

    const std::string err = decode_lossy(finished->err);
    // AppleScript reports a dismissed prompt as error -128. Testing the number too still
    // recognises it when the message is in another language.
    if (err.find("User canceled") != std::string::npos || err.find("-128") != std::string::npos)
        return std::unexpected(std::string(d.cancelled));
    return std::unexpected(std::string(d.failed) + err);
}

}  // namespace

std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string admin_statement(std::string_view shell_command) {
    std::string literal;
    for (char c : shell_command) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return "do shell script \"" + literal + "\" with administrator privileges";
}

shell::CommandResult install_wake_helper(const Context& ctx) {
    auto out = run_script(ctx, kInstall);
    if (!out) return shell::CommandResult::failure(out.error());
    return shell::CommandResult::success("Wake Helper erfolgreich installiert.\n" + *out);
}

shell::CommandResult uninstall_wake_helper(const Context& ctx) {
    auto out = run_script(ctx, kUninstall);
    if (!out) return shell::CommandResult::failure(out.error());
    // The script's output is dropped here, whereas install appends it to its message.
    return shell::CommandResult::success("Wake Helper erfolgreich deinstalliert.");
}

}  // namespace solvane::commands
