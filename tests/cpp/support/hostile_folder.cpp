#include "hostile_folder.hpp"

#include <unistd.h>

#include <stdexcept>

#include "host/commands/process.hpp"

namespace solvane::testing {

namespace {

// A sparse giant with one real line at its end.
std::string sparse_log(const char* size) {
    return std::string("rm -f helper.log && truncate -s ") + size +
           " helper.log && printf '\\nlast line\\n' >> helper.log";
}

}  // namespace

const std::vector<HostileState>& hostile_states() {
    static const std::vector<HostileState> states = {
        {.name = "FIFO named helper.log", .plant = "rm helper.log && mkfifo helper.log", .breaks_log = true},
        {.name = "FIFO named schedule.json",
         .plant = "rm schedule.json && mkfifo schedule.json",
         .breaks_schedule = true},
        {.name = "link to /dev/zero named schedule.json",
         .plant = "rm schedule.json && ln -s /dev/zero schedule.json",
         .breaks_schedule = true},
        {.name = "link to /dev/zero named helper.log",
         .plant = "rm helper.log && ln -s /dev/zero helper.log",
         .breaks_log = true},
        {.name = "link to a readable schedule elsewhere",
         .plant = "mv schedule.json \"$OUT/s.json\" && ln -s \"$OUT/s.json\" schedule.json",
         .breaks_schedule = true},
        {.name = "directory named helper.log", .plant = "rm helper.log && mkdir helper.log", .breaks_log = true},
        {.name = "directory named schedule.json",
         .plant = "rm schedule.json && mkdir schedule.json",
         .breaks_schedule = true,
         .blocks_write = true},
        {.name = "600 MiB sparse helper.log", .plant = sparse_log("600M"), .log_tail = "last line"},
        {.name = "4 GiB sparse helper.log", .plant = sparse_log("4G"), .log_tail = "last line"},
        {.name = "4 GiB sparse schedule.json",
         .plant = "rm schedule.json && truncate -s 4G schedule.json",
         .breaks_schedule = true},
        {.name = "schedule.json one byte over the bound",
         .plant = "{ printf '{\"enabled\":true,\"nextWake\":\"2099-01-01T07:30:00\",\"label\":\"'; "
                  "head -c 65477 /dev/zero | tr '\\0' x; printf '\"}'; } > schedule.json",
         .breaks_schedule = true},
        {.name = "linked data folder",
         .plant = std::string("mkdir \"$OUT/real\" && printf '%s' '") + kValidSchedule +
                  "' > \"$OUT/real/schedule.json\" && echo 'a line' > \"$OUT/real/helper.log\" && "
                  "ln -s \"$OUT/real\" Solvane",
         .breaks_schedule = true,
         .breaks_log = true,
         .linked_folder = true,
         .blocks_write = true},
    };
    return states;
}

bool can_plant_as_other_account() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

void plant_as_other_account(const HostileState& state, const fs::path& data, const fs::path& out) {
    using fs::perms;
    // nobody must reach the folders: every parent traversable, the shared
    // parent and the data folder writable by all, as on a real system.
    fs::create_directories(data.parent_path());
    for (auto dir = data.parent_path(); dir != dir.root_path(); dir = dir.parent_path()) {
        if (dir == fs::temp_directory_path()) break;
        fs::permissions(dir, perms::others_exec | perms::group_exec, fs::perm_options::add);
    }
    fs::permissions(data.parent_path(), perms::all | perms::sticky_bit);
    // A linked folder is planted before the folder exists, in its parent.
    fs::path where = data.parent_path();
    if (!state.linked_folder) {
        fs::create_directories(data);
        fs::permissions(data, perms::all);
        write_file(data / "schedule.json", kValidSchedule);
        write_file(data / "helper.log", "a line\n");
        for (const char* name : {"schedule.json", "helper.log"})
            fs::permissions(data / name, perms::owner_read | perms::owner_write | perms::group_read |
                                             perms::group_write | perms::others_read | perms::others_write);
        where = data;
    }
    fs::create_directories(out);
    fs::permissions(out, perms::all);
    auto done = commands::run_captured("/usr/bin/setpriv",
                                       {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/bash", "-euc",
                                        "cd \"$1\" && " + state.plant, "plant", where.string()},
                                       {{"OUT", out.string()}});
    if (!done || done->exit_code != 0)
        throw std::runtime_error(std::string("planting \"") + state.name +
                                 "\" failed: " + (done ? done->err : done.error()));
}

}  // namespace solvane::testing
