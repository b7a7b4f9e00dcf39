// The script that defines the page's global bridge object `__SHELL__`.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell::gtk {

// Name of the script message handler the bridge posts to.
inline constexpr std::string_view kBridgeHandler = "__shell_ipc";

// One method of the window handle and the shell operation it requests;
// `params` name the method's positional arguments in the message's args.
struct WindowMethod {
    std::string_view method;
    std::string_view operation;
    std::vector<std::string_view> params;
};

// Every method of the handle `__SHELL__.window.getCurrentWindow()` returns.
std::span<const WindowMethod> window_methods();

// The operation an external-link opener requests ({"url": ...}).
inline constexpr std::string_view kOpenUrlOperation = "opener:open-url";

// The bridge for a page running in the window `label`:
//   __SHELL__.core.invoke(name, args)        the program's commands
//   __SHELL__.request(operation, args)       a shell operation on this window
//                                           (also as __SHELL__.core.request)
//   __SHELL__.window.getCurrentWindow()      handle with window_methods()
//   __SHELL__.opener.openUrl(url)            kOpenUrlOperation
// Every call answers with a promise; a failure rejects with the text the
// backend gave.
std::string bridge_script(std::string_view label);

}  // namespace shell::gtk
