// The shared data folder as another local account can leave it: what it may
// plant under the names the host and the helper read, planted for real as
// that account (setpriv to nobody).
#pragma once

#include <string>
#include <vector>

#include "test_support.hpp"

namespace solvane::testing {

inline constexpr const char* kValidSchedule = R"({"nextWake":"2099-01-01T07:30:00","enabled":true})";

struct HostileState {
    const char* name;
    // Bash, run as nobody in the data folder, where a readable schedule.json
    // and a helper.log holding "a line" lie already (both writable by all).
    // For a linked folder it runs in the parent, before the folder exists.
    // $OUT is a folder writable by nobody outside the data folder.
    std::string plant;
    bool breaks_schedule = false;     // schedule.json can no longer be used
    bool breaks_log = false;          // helper.log can no longer be used
    bool linked_folder = false;       // the data folder itself is a link
    bool blocks_write = false;        // a new schedule.json cannot be put in place
    const char* log_tail = "a line";  // what the host shows of the log, when usable
};

// FIFOs, links to devices and files, directories, sparse giants, a linked
// data folder.
const std::vector<HostileState>& hostile_states();

// Whether this run may plant files as another account (root with setpriv).
bool can_plant_as_other_account();

// Prepares `data` (mode 0777, its parents traversable, the usual files in
// it) and `out`, then runs the state's script as nobody. Throws when
// planting fails.
void plant_as_other_account(const HostileState& state, const fs::path& data, const fs::path& out);

}  // namespace solvane::testing
