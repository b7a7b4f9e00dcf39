/*
 * Tells which wake helper is installed by looking for its files, and from that picks the folder,
 * label and schedule name. Nothing is cached, so each call looks at the disk again.
 */
#include "host/commands/helper_layout.hpp"

#include <string>

#include <sys/stat.h>

#include "wake/folder_layout.hpp"

namespace solvane::commands {

bool path_exists(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

namespace {

// Program and launchd plist must both exist: a half-removed helper counts as not installed.
bool installed(const Context& ctx, std::string_view program, std::string_view label) {
    if (!path_exists(ctx.at(program))) return false;
    return path_exists(ctx.at(std::string(kLaunchDaemonsDir) + "/" + std::string(label) + ".plist"));
}

}  // namespace

bool current_helper_installed(const Context& ctx) { return installed(ctx, kCurrentProgram, kCurrentLabel); }

bool legacy_helper_installed(const Context& ctx) { return installed(ctx, kLegacyProgram, kLegacyLabel); }

ActiveHelper active_helper(const Context& ctx) {
    // With neither helper installed the current layout applies, so a schedule written before
    // installation already lies there.
    if (!current_helper_installed(ctx) && legacy_helper_installed(ctx)) {
        const auto dir = ctx.at(kLegacyDataDir);
        return {dir, kLegacyLabel, dir, std::string(wake::kScheduleName), false};
    }
    const auto dir = ctx.at(kCurrentDataDir);
    return {dir, kCurrentLabel, dir / wake::kSchedulesFolder, wake::account_schedule_name(ctx.uid), true};
}

}  // namespace solvane::commands
