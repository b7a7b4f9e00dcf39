// The host's start function.
#pragma once

namespace solvane {

// Builds and runs the application. Returns the exit status for the process:
// 0 once the application has ended, 101 when it cannot be run (after
// printing the fatal report).
int start();

}  // namespace solvane
