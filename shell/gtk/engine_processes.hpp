// The web engine's own processes, seen from the program that started them.
// At the end of a run WebKit's network process goes on writing website data
// (into the data folder it was given) for a moment after the web context is
// released; a folder that must go with the run is removed only after it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string_view>
#include <vector>

namespace shell::gtk {

// WebKit names its processes WebKitWebProcess, WebKitNetworkProcess, ...
inline constexpr std::string_view kEngineProcessPrefix = "WebKit";

// This process's children whose name starts with `prefix` and that still run
// (a child that ended and waits to be reaped no longer counts).
std::vector<pid_t> running_children(std::string_view prefix);

// Runs the default main context (where WebKit reaps its processes) until no
// child named `prefix` still runs or `limit` passed; answers whether they all ended.
bool wait_for_children(std::string_view prefix, std::chrono::milliseconds limit);

}  // namespace shell::gtk
