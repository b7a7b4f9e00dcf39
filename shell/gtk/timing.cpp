/*
 * Reports when the page's document is ready: an injected script posts an empty message on
 * DOMContentLoaded, and the native handler prints the wall-clock time at which it arrives. The
 * time is taken on this side, so it includes the message's trip from the web process.
 */
#include "timing.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "user_script.hpp"

namespace shell::gtk {
namespace {

// The script, the handler registration and the signal detail must all use this one name.
constexpr const char* kTimingHandler = "__shell_timing";

// WebKitGTK 4.1 passes the message as a WebKitJavascriptResult.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // The fraction is padded to nine digits: 5'000'000'042 ns prints as 5.000000042.
    std::fprintf(stderr, "shell-timing: DOMContentLoaded %lld.%09lld\n", static_cast<long long>(ns / 1'000'000'000),
                 static_cast<long long>(ns % 1'000'000'000));
    std::fflush(stderr);
}

}  // namespace

bool timing_requested() {
    const char* value = std::getenv(kTimingVariable);
    // Only the exact text "1" counts; unset, empty or "true" leaves timing off.
    return value != nullptr && std::string(value) == "1";
}

void install_timing_probe(WebKitUserContentManager* content, std::string_view scheme) {
    const std::string source = std::string(
                                   "document.addEventListener('DOMContentLoaded', function () {"
                                   " window.webkit.messageHandlers.") +
                               kTimingHandler + ".postMessage(''); }, { once: true });";
    add_app_script(content, scheme, source);
    webkit_user_content_manager_register_script_message_handler(content, kTimingHandler);
    g_signal_connect(content, (std::string("script-message-received::") + kTimingHandler).c_str(),
                     G_CALLBACK(on_message), nullptr);
}

}  // namespace shell::gtk
