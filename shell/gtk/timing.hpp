// Start-up timing for benchmarks: with SHELL_REPORT_TIMING=1 in the
// environment the shell prints one line on standard error when the entry
// document reaches DOMContentLoaded:
//   shell-timing: DOMContentLoaded <seconds since the epoch, ns precision>
// Without the variable nothing is injected.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace shell::gtk {

inline constexpr const char* kTimingVariable = "SHELL_REPORT_TIMING";

bool timing_requested();
void install_timing_probe(WebKitUserContentManager* content, std::string_view scheme);

}  // namespace shell::gtk
