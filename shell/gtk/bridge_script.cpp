#include "bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace shell::gtk {

std::span<const WindowMethod> window_methods() {
    static const std::vector<WindowMethod> methods = {
        {"close", "window:close", {}},
        {"minimize", "window:minimize", {}},
        {"startDragging", "window:start-dragging", {}},
        {"setTitle", "window:set-title", {"title"}},
        {"setSize", "window:set-size", {"width", "height"}},
        {"toggleMaximize", "window:toggle-maximize", {}},
        {"title", "window:title", {}},
        {"innerSize", "window:inner-size", {}},
        {"outerPosition", "window:outer-position", {}},
        {"scaleFactor", "window:scale-factor", {}},
        {"isMaximized", "window:is-maximized", {}},
        {"isMinimized", "window:is-minimized", {}},
        {"isFocused", "window:is-focused", {}},
        {"isDecorated", "window:is-decorated", {}},
        {"isResizable", "window:is-resizable", {}},
        {"isVisible", "window:is-visible", {}},
    };
    return methods;
}

std::string bridge_script(std::string_view label) {
    nlohmann::json table = nlohmann::json::array();
    for (const auto& m : window_methods()) {
        nlohmann::json params = nlohmann::json::array();
        for (auto p : m.params) params.push_back(p);
        table.push_back({m.method, m.operation, params});
    }
    const std::string prologue =
        "(function () {\n'use strict';\nconst HANDLER = " + nlohmann::json(kBridgeHandler).dump() +
        ";\nconst LABEL = " + nlohmann::json(label).dump() + ";\nconst WINDOW_METHODS = " + table.dump() +
        ";\nconst OPEN_URL = " + nlohmann::json(kOpenUrlOperation).dump() + ";\n";
    // Replies are JSON texts so that the promise settles with exactly the
    // backend's value or error text, whatever WebKit does with reply errors.
    static constexpr std::string_view body = R"JS(
if (Object.prototype.hasOwnProperty.call(window, '__SHELL__')) return;
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[HANDLER];
function send(message) {
  let pending;
  try {
    pending = channel.postMessage(JSON.stringify(message));
  } catch (error) {
    return Promise.reject(String(error && error.message ? error.message : error));
  }
  return Promise.resolve(pending).then(function (text) {
    let reply;
    try { reply = JSON.parse(text); } catch (error) { throw 'invalid reply from the shell'; }
    if (reply.ok) return reply.value;
    throw reply.error;
  }, function (error) {
    throw String(error && error.message ? error.message : error);
  });
}
function invoke(name, args) {
  return send({ kind: 'invoke', name: String(name), args: args === undefined ? {} : args });
}
function request(label, operation, args) {
  return send({ kind: 'op', label: label, op: String(operation), args: args === undefined ? {} : args });
}
function ShellWindow(label) {
  this.label = label;
  Object.freeze(this);
}
WINDOW_METHODS.forEach(function (entry) {
  const method = entry[0], operation = entry[1], params = entry[2];
  ShellWindow.prototype[method] = function () {
    const args = {};
    for (let i = 0; i < params.length; i++) args[params[i]] = arguments[i];
    return request(this.label, operation, args);
  };
});
Object.freeze(ShellWindow.prototype);
function requestHere(operation, args) { return request(LABEL, operation, args); }
const shell = {
  core: Object.freeze({ invoke: invoke, request: requestHere }),
  request: requestHere,
  window: Object.freeze({
    getCurrentWindow: function () { return new ShellWindow(LABEL); },
    Window: ShellWindow
  }),
  opener: Object.freeze({
    openUrl: function (url) { return request(LABEL, OPEN_URL, { url: String(url) }); }
  })
};
Object.defineProperty(window, '__SHELL__', { value: Object.freeze(shell), writable: false, configurable: false });
})();
)JS";
    return prologue + std::string(body);
}

}  // namespace shell::gtk
