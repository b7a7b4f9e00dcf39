// SIGTERM and SIGINT as a descriptor to poll beside the folder watch: a stop
// request that arrives at any moment, even while a round is being worked
// out, makes the next wait return at once instead of sleeping to the re-check.
#pragma once

#include "wake/unique_fd.hpp"

namespace solvane::helper {

// Blocks the two signals for the process and returns a descriptor that
// becomes readable when one is pending (invalid if that cannot be set up).
wake::UniqueFd stop_signals();

}  // namespace solvane::helper
