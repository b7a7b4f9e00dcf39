// Local storage wrapper: prefixed keys, JSON values, and no exception ever
// reaches a caller. Every failure becomes false, null, an empty list or an
// empty usage record, with a console message where the caller may care.
const Storage = (function () {
  const PREFIX = 'wecker-app-';
  const PROBE = '__storage_test__';
  // Browsers do not tell the quota; this is the usual one.
  const TYPICAL_QUOTA = 5 * 1024 * 1024;
  // Local storage never gets near GB, but a usage figure must never print
  // "undefined" as its unit, so the table goes on and the last unit caps it.
  const UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB'];

  // A store that cannot take one small item (switched off, or full) is
  // treated as unavailable for every operation, reading included.
  function isAvailable() {
    try {
      localStorage.setItem(PROBE, PROBE);
      localStorage.removeItem(PROBE);
      return true;
    } catch (e) {
      return false;
    }
  }

  function set(key, value) {
    if (!isAvailable()) {
      console.warn('LocalStorage nicht verfügbar');
      return false;
    }
    try {
      const text = JSON.stringify(value);
      // undefined or a function has no JSON text; writing the word
      // "undefined" would leave an item that can never be read back.
      if (text === undefined) {
        throw new TypeError('Wert ist nicht als JSON darstellbar');
      }
      localStorage.setItem(PREFIX + key, text);
      return true;
    } catch (e) {
      console.error('Fehler beim Speichern:', e);
      return false;
    }
  }

  // Reading does not need the write probe: a store that is read-only or
  // full still holds the alarms, and they must load and ring. Only a store
  // that cannot be read at all counts as unavailable here.
  function get(key) {
    let text;
    try {
      text = localStorage.getItem(PREFIX + key);
    } catch (e) {
      console.warn('LocalStorage nicht verfügbar');
      return null;
    }
    if (text === null || text === '') return null;
    try {
      return JSON.parse(text);
    } catch (e) {
      console.error('Fehler beim Laden:', e);
      return null;
    }
  }

  function remove(key) {
    if (!isAvailable()) return false;
    try {
      localStorage.removeItem(PREFIX + key);
      return true;
    } catch (e) {
      console.error('Fehler beim Löschen:', e);
      return false;
    }
  }

  function prefixedNames() {
    const names = [];
    for (let i = 0; i < localStorage.length; i++) {
      const name = localStorage.key(i);
      if (name !== null && name.startsWith(PREFIX)) names.push(name);
    }
    return names;
  }

  // Removes only this wrapper's items; the page's own settings live
  // without the prefix and survive.
  function clear() {
    if (!isAvailable()) return false;
    try {
      // Collect first: removing while walking shifts the indices.
      prefixedNames().forEach((name) => localStorage.removeItem(name));
      return true;
    } catch (e) {
      console.error('Fehler beim Löschen:', e);
      return false;
    }
  }

  function keys() {
    if (!isAvailable()) return [];
    try {
      return prefixedNames().map((name) => name.slice(PREFIX.length));
    } catch (e) {
      return [];
    }
  }

  function getUsage() {
    if (!isAvailable()) return { used: 0, available: 0 };
    let used = 0;
    try {
      prefixedNames().forEach((name) => {
        const text = localStorage.getItem(name);
        // Two bytes per UTF-16 code unit; names are not counted.
        if (text !== null) used += text.length * 2;
      });
    } catch (e) {
      return { used: 0, available: 0 };
    }
    return {
      used: used,
      usedFormatted: formatBytes(used),
      available: TYPICAL_QUOTA,
      availableFormatted: '5 MB'
    };
  }

  function formatBytes(bytes) {
    if (bytes === 0) return '0 Bytes';
    let index = Math.floor(Math.log(bytes) / Math.log(1024));
    // The logarithm can land a hair below a whole number at an exact power.
    if (bytes >= Math.pow(1024, index + 1)) index += 1;
    index = Math.max(0, Math.min(index, UNITS.length - 1));
    const amount = parseFloat((bytes / Math.pow(1024, index)).toFixed(2));
    return amount + ' ' + UNITS[index];
  }

  return {
    isAvailable: isAvailable,
    set: set,
    get: get,
    remove: remove,
    clear: clear,
    keys: keys,
    getUsage: getUsage
  };
})();
