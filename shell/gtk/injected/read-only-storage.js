// Holds the page's local storage read-only (read_only_storage.cpp): the
// program injects it when the data folder cannot be written and WebKit works
// on a private copy that is thrown away at exit. Only local storage is held;
// the methods stay what they were for any other store. The error is the one
// a store refusing a write gives.
(function () {
  'use strict';
  let store;
  try {
    store = window.localStorage;
  } catch (e) {
    return;  // no local storage at all: nothing to hold
  }
  if (!store) return;
  for (const name of ['setItem', 'removeItem', 'clear']) {
    const original = Storage.prototype[name];
    Object.defineProperty(Storage.prototype, name, {
      configurable: false,
      enumerable: true,
      writable: false,
      value: function () {
        if (this === store) {
          throw new DOMException('Local storage cannot be written here: changes are not kept.',
            'NoModificationAllowedError');
        }
        return original.apply(this, arguments);
      },
    });
  }
})();
