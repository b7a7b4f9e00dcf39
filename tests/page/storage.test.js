'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/load-page');

const SCRIPTS = ['storage.js'];

// A Map-backed stand-in for window.localStorage whose failures a test can
// choose: `refuse(name, text)` returning true makes setItem throw the
// browser's quota error for that write.
function makeStorage(window, { refuse = () => false, items = {} } = {}) {
  const map = new Map(Object.entries(items));
  return {
    map,
    get length() {
      return map.size;
    },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (name) => (map.has(name) ? map.get(name) : null),
    setItem(name, text) {
      if (refuse(name, String(text))) {
        throw new window.DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      map.set(name, String(text));
    },
    removeItem: (name) => map.delete(name),
    clear: () => map.clear(),
  };
}

function replaceStorage(window, storage) {
  Object.defineProperty(window, 'localStorage', { configurable: true, get: () => storage });
}

async function withPage(options, body) {
  const page = await loadPage({ scripts: SCRIPTS, ready: false, ...options });
  try {
    await body(page);
  } finally {
    page.close();
  }
}

// Values made in the page carry the page's prototypes; compare their data.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

function messageLevels(page) {
  return page.logs.map((entry) => `${entry.level}:${entry.args[0]}`);
}

test('values round-trip as compact JSON under the prefix', async () => {
  const values = [
    ['object', { a: 1, b: [true, null], c: 'ü' }, '{"a":1,"b":[true,null],"c":"ü"}'],
    ['array', [1, 'two'], '[1,"two"]'],
    ['text', 'hello', '"hello"'],
    ['zero', 0, '0'],
    ['false', false, 'false'],
    ['null', null, 'null'],
  ];
  await withPage({}, (page) => {
    for (const [key, value, text] of values) {
      assert.equal(page.evaluate('Storage').set(key, value), true, key);
      assert.equal(page.window.localStorage.getItem(`wecker-app-${key}`), text, key);
      assert.deepEqual(plain(page.evaluate('Storage').get(key)), value, key);
    }
    assert.equal(page.window.localStorage.getItem('__storage_test__'), null, 'probe item left behind');
    assert.deepEqual(page.logs, []);
  });
});

test('stored items read as their JSON value, empty and broken ones as null', async () => {
  const cases = [
    // item text, expected value, whether "Fehler beim Laden:" is logged
    [undefined, null, false],
    ['', null, false],
    ['not json', null, true],
    ['{"half":', null, true],
    ['false', false, false],
    ['0', 0, false],
    ['null', null, false],
    ['"text"', 'text', false],
  ];
  for (const [text, expected, logsError] of cases) {
    const storage = text === undefined ? {} : { 'wecker-app-item': text };
    await withPage({ storage }, (page) => {
      assert.deepEqual(page.evaluate('Storage').get('item'), expected, `item ${JSON.stringify(text)}`);
      const errors = page.messages('Fehler beim Laden:', 'error');
      assert.equal(errors.length, logsError ? 1 : 0, `item ${JSON.stringify(text)}`);
      if (logsError) assert.ok(errors[0].args[1] instanceof Error || errors[0].args[1].name === 'SyntaxError');
    });
  }
});

test('an unprefixed item of the same name is never read', async () => {
  await withPage({ storage: { alarms: '[1]' } }, (page) => {
    assert.equal(page.evaluate('Storage').get('alarms'), null);
  });
});

test('storage that cannot be read turns every operation into its neutral result', async () => {
  const install = (window) => {
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new window.DOMException('The operation is insecure.', 'SecurityError');
      },
    });
  };
  await withPage({ beforeScripts: install }, (page) => {
    const Storage = page.evaluate('Storage');
    assert.equal(Storage.isAvailable(), false);
    assert.equal(Storage.set('x', 1), false);
    assert.equal(Storage.get('x'), null);
    assert.equal(Storage.remove('x'), false);
    assert.equal(Storage.clear(), false);
    assert.deepEqual([...Storage.keys()], []);
    assert.deepEqual(plain(Storage.getUsage()), { used: 0, available: 0 });
    // Only set and get speak, each with one warning.
    assert.deepEqual(messageLevels(page), [
      'warn:LocalStorage nicht verfügbar',
      'warn:LocalStorage nicht verfügbar',
    ]);
  });
});

test('storage that reads but cannot be written still reads; writes give their neutral result', async () => {
  const install = (window) => {
    replaceStorage(window, makeStorage(window, {
      refuse: () => true,
      items: { 'wecker-app-x': '{"kept":true}', use24HourFormat: 'true' },
    }));
  };
  await withPage({ beforeScripts: install }, (page) => {
    const Storage = page.evaluate('Storage');
    assert.equal(Storage.isAvailable(), false);
    assert.deepEqual(plain(Storage.get('x')), { kept: true });
    assert.equal(Storage.get('missing'), null);
    assert.equal(Storage.set('x', 1), false);
    assert.deepEqual(plain(Storage.get('x')), { kept: true }, 'the refused write changed nothing');
    assert.equal(Storage.remove('x'), false);
    assert.equal(Storage.clear(), false);
    assert.deepEqual([...Storage.keys()], []);
    assert.deepEqual(plain(Storage.getUsage()), { used: 0, available: 0 });
    // Only the refused write speaks.
    assert.deepEqual(messageLevels(page), ['warn:LocalStorage nicht verfügbar']);
  });
});

test('a failed write gives false with "Fehler beim Speichern:" and writes nothing', async () => {
  const cyclic = {};
  cyclic.self = cyclic;
  const cases = [
    ['cyclic value', 'x', cyclic],
    ['value without JSON form', 'x', undefined],
    ['function', 'x', () => 1],
    ['item too big for what is left', 'big', 'x'.repeat(50)],
  ];
  for (const [name, key, value] of cases) {
    await withPage({
      beforeScripts: (window) => {
        // Room for the probe, not for a long value.
        replaceStorage(window, makeStorage(window, { refuse: (_, text) => text.length > 40 }));
      },
    }, (page) => {
      assert.equal(page.evaluate('Storage').set(key, value), false, name);
      const errors = page.messages('Fehler beim Speichern:', 'error');
      assert.equal(errors.length, 1, name);
      assert.ok(errors[0].args[1], `${name}: the exception follows the text`);
      assert.equal(page.window.localStorage.getItem(`wecker-app-${key}`), null, name);
      assert.equal(page.evaluate('Storage').get(key), null, name);
    });
  }
});

test('keys, remove and clear touch only prefixed items', async () => {
  const storage = {
    'wecker-app-wecker-app-alarms': '[]',
    'wecker-app-other': '1',
    use24HourFormat: 'false',
    sleepModeSettings: '{"enabled":true}',
    preventSleepEnabled: 'true',
  };
  await withPage({ storage }, (page) => {
    const Storage = page.evaluate('Storage');
    const ls = page.window.localStorage;
    assert.deepEqual([...Storage.keys()].sort(), ['other', 'wecker-app-alarms']);
    assert.deepEqual(plain(Storage.get('wecker-app-alarms')), []);

    assert.equal(Storage.remove('other'), true);
    assert.equal(Storage.remove('never-there'), true);
    assert.deepEqual([...Storage.keys()], ['wecker-app-alarms']);

    assert.equal(Storage.set('a', 1), true);
    assert.equal(Storage.clear(), true);
    assert.deepEqual([...Storage.keys()], []);
    assert.equal(ls.length, 3);
    assert.equal(ls.getItem('use24HourFormat'), 'false');
    assert.equal(ls.getItem('sleepModeSettings'), '{"enabled":true}');
    assert.equal(ls.getItem('preventSleepEnabled'), 'true');
    assert.deepEqual(page.logs, []);
  });
});

test('getUsage counts two bytes per code unit of prefixed values', async () => {
  const item = (bytes) => 'x'.repeat(bytes / 2);
  const sizes = [
    [0, '0 Bytes'],
    [512, '512 Bytes'],
    [1000, '1000 Bytes'],
    [1536, '1.5 KB'],
    [2048, '2 KB'],
    [3000, '2.93 KB'],
    [1048576, '1 MB'],
  ];
  for (const [bytes, formatted] of sizes) {
    const storage = { use24HourFormat: 'true' };
    if (bytes) storage['wecker-app-blob'] = item(bytes);
    await withPage({ storage }, (page) => {
      assert.deepEqual({ ...page.evaluate('Storage').getUsage() }, {
        used: bytes,
        usedFormatted: formatted,
        available: 5 * 1024 * 1024,
        availableFormatted: '5 MB',
      });
    });
  }
  // Several items add up; names do not count.
  await withPage({ storage: { 'wecker-app-a': 'ab', 'wecker-app-long-name': 'c' } }, (page) => {
    assert.equal(page.evaluate('Storage').getUsage().used, 6);
  });
});

test('sizes of a gigabyte and more get units of their own', async () => {
  // Local storage cannot hold that much; a stand-in reports the lengths.
  const sizes = [
    [1024 ** 3, '1 GB'],
    [1.5 * 1024 ** 3, '1.5 GB'],
    [2 * 1024 ** 4, '2 TB'],
    [3 * 1024 ** 5, '3072 TB'],
  ];
  for (const [bytes, formatted] of sizes) {
    await withPage({
      beforeScripts: (window) => {
        const storage = makeStorage(window, { items: { 'wecker-app-huge': '' } });
        storage.getItem = (name) => (name === 'wecker-app-huge' ? { length: bytes / 2 } : null);
        replaceStorage(window, storage);
      },
    }, (page) => {
      assert.equal(page.evaluate('Storage').getUsage().usedFormatted, formatted);
    });
  }
});
