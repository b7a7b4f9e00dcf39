// The page's global bridge object `__SHELL__` (bridge_script.cpp). This file
// is a function expression: the shell calls it with the name of the script
// message handler to post to, the window's label, the window handle's methods
// as [method, operation, [parameter names]] and the operation that opens an
// external link.
//
// Replies are JSON texts so that the promise settles with exactly the
// backend's value or error text, whatever WebKit does with reply errors.
(function (HANDLER, LABEL, WINDOW_METHODS, OPEN_URL) {
  'use strict';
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
}) // eslint-disable-line @stylistic/semi -- the program calls it with this window's values
