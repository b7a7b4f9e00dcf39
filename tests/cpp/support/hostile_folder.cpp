/*
 * Holds the table of planted file-system states and carries out one of them under another uid. A
 * caller picks an entry, checks that the run is able to switch accounts, and passes the entry on
 * with its paths. Folders are first laid out by the current user, then the entry's bash text runs
 * through setpriv as uid 65534, so the planted files really belong to someone else. The entry's
 * in_parent flag decides both where the script runs and whether the data folder exists beforehand.
 */
#include "hostile_folder.hpp"

#include <unistd.h>

#include <stdexcept>

#include "host/commands/process.hpp"

namespace solvane::testing {

const std::vector<HostileState>& hostile_states() {
    const std::string valid = std::string("printf '%s' '") + kValidSchedule + "'";
    // Built once, on the first call. The file over the bound adds up as 58 bytes before the
    // filler, 65477 of filler and 2 to close: 65537, one more than 64 KiB. The in_parent scripts
    // create "Solvane" by name, so the data path must end in that name to meet them.
    static const std::vector<HostileState> states = {
        {.name = "FIFO under the account's name", .plant = "mkfifo \"$VICTIM\""},
        {.name = "link to /dev/zero under the account's name", .plant = "ln -s /dev/zero \"$VICTIM\""},
        {.name = "link to a readable schedule elsewhere",
         .plant = valid + " > \"$OUT/s.json\" && ln -s \"$OUT/s.json\" \"$VICTIM\""},
        {.name = "another account's readable schedule under the account's name", .plant = valid + " > \"$VICTIM\""},
        {.name = "directory under the account's name",
         .plant = "mkdir \"$VICTIM\"",
         .blocks_write = "Cannot write schedule: "},
        {.name = "4 GiB sparse file under the account's name", .plant = "truncate -s 4G \"$VICTIM\""},
        {.name = "a file one byte over the bound",
         .plant = "{ printf '{\"enabled\":true,\"nextWake\":\"2099-01-01T07:30:00\",\"label\":\"'; "
                  "head -c 65477 /dev/zero | tr '\\0' x; printf '\"}'; } > \"$VICTIM\""},
        {.name = "linked data folder",
         .plant = "mkdir -p \"$OUT/real/schedules\" && " + valid +
                  " > \"$OUT/real/schedules/$VICTIM\" && echo 'a line' > \"$OUT/real/helper.log\" && "
                  "ln -s \"$OUT/real\" Solvane",
         .in_parent = true,
         .breaks_log = true,
         .breaks_folder = true,
         .blocks_write = "Cannot create directory: "},
        {.name = "another account's data folder",
         .plant = "mkdir -m 755 Solvane && mkdir -m 1733 Solvane/schedules && " + valid +
                  " > \"Solvane/schedules/$VICTIM\" && echo 'a line' > Solvane/helper.log",
         .in_parent = true,
         .breaks_log = true,
         .breaks_folder = true,
         .blocks_write = "Cannot create directory: "},
    };
    return states;
}

bool can_plant_as_other_account() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

void plant_as_other_account(const HostileState& state, const fs::path& data, const fs::path& out,
                            const std::string& victim) {
    using fs::perms;
    // nobody must reach the folders: every parent traversable, the shared
    // parent writable by all and sticky, as on a real system.
    fs::create_directories(data.parent_path());
    // Only search permission is added, and the walk stops at the temporary folder, which is left
    // as it is.
    for (auto dir = data.parent_path(); dir != dir.root_path(); dir = dir.parent_path()) {
        if (dir == fs::temp_directory_path()) break;
        fs::permissions(dir, perms::others_exec | perms::group_exec, fs::perm_options::add);
    }
    fs::permissions(data.parent_path(), perms::all | perms::sticky_bit);
    fs::path where = data.parent_path();
    if (!state.in_parent) {
        fs::create_directories(data / "schedules");
        fs::permissions(data, static_cast<perms>(0755));
        // Others may create files here but not list them, and the sticky bit keeps them from
        // removing what is not theirs.
        fs::permissions(data / "schedules", static_cast<perms>(01733));
        write_file(data / "helper.log", "a line\n");
        fs::permissions(data / "helper.log", static_cast<perms>(0644));
        where = data / "schedules";
    }
    fs::create_directories(out);
    fs::permissions(out, perms::all);
    // "plant" fills $0, so the folder arrives as $1. With -e and -u, a failing command or an unset
    // variable ends the script with an error, which is thrown below.
    auto done = commands::run_captured("/usr/bin/setpriv",
                                       {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/bash", "-euc",
                                        "cd \"$1\" && " + state.plant, "plant", where.string()},
                                       {{"OUT", out.string()}, {"VICTIM", victim}});
    if (!done || done->exit_code != 0)
        throw std::runtime_error(std::string("planting \"") + state.name +
                                 "\" failed: " + (done ? done->err : done.error()));
}

}  // namespace solvane::testing
