// The data folder as another local account can leave it: what it may plant
// in the schedules folder under an account's name, and at the data folder's
// own path before the helper made it, planted for real as that account
// (setpriv to nobody).
#pragma once

#include <string>
#include <vector>

#include "test_support.hpp"

namespace solvane::testing {

inline constexpr const char* kValidSchedule = R"({"nextWake":"2099-01-01T07:30:00","enabled":true})";

struct HostileState {
    const char* name;
    // Bash, run as nobody in the schedules folder (root's, mode 1733, beside
    // root's helper.log holding "a line"), where $VICTIM is the name of the
    // account's schedule, not yet written. With `in_parent` it runs in the
    // data folder's parent instead, before the data folder exists.
    // $OUT is a folder writable by nobody outside the data folder.
    std::string plant;
    bool in_parent = false;
    bool breaks_log = false;     // helper.log can no longer be used
    bool breaks_folder = false;  // no schedule in the folder can be used
    // The write of the account's schedule is refused, with this prefix from
    // update_wake_schedule (nullptr: it succeeds).
    const char* blocks_write = nullptr;
};

// FIFOs, links to devices and files, a directory, sparse giants, another
// account's file under the name, a linked data folder, another account's
// data folder.
const std::vector<HostileState>& hostile_states();

// Whether this run may plant files as another account (root with setpriv).
bool can_plant_as_other_account();

// Prepares `data` as the helper's installation leaves it (its parents
// traversable) and `out`, then runs the state's script as nobody with
// $VICTIM set to `victim`. Throws when planting fails.
void plant_as_other_account(const HostileState& state, const fs::path& data, const fs::path& out,
                            const std::string& victim);

}  // namespace solvane::testing
