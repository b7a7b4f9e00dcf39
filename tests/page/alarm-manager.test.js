'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/load-page');

const SCRIPTS = ['storage.js', 'alarm-manager.js'];
const ITEM = 'wecker-app-wecker-app-alarms';
// 9 March 2026 is a Monday.
const MONDAY = (hour, minute, second = 0) => new Date(2026, 2, 9, hour, minute, second);

// Values made in the page carry the page's prototypes; compare their data.
function plain(value) {
  return value === undefined || value === null ? value : JSON.parse(JSON.stringify(value));
}

async function withStore(options, body) {
  const page = await loadPage({ scripts: SCRIPTS, ready: false, ...options });
  try {
    await body(page.evaluate('AlarmManager'), page);
  } finally {
    page.close();
  }
}

function stored(page) {
  const text = page.window.localStorage.getItem(ITEM);
  return text === null ? null : JSON.parse(text);
}

function record(fields) {
  return { enabled: true, repeatType: 'recurring', days: ['mo'], label: '', ...fields };
}

test('addAlarm without data builds the default record and saves it under the doubled prefix', async () => {
  const now = MONDAY(6, 0);
  await withStore({ now }, (store, page) => {
    for (const data of [undefined, {}]) {
      const alarm = store.addAlarm(data);
      const { id, createdAt, ...rest } = plain(alarm);
      assert.match(id, new RegExp(`^alarm-${now.getTime()}-[0-9a-z]{1,9}$`));
      assert.equal(createdAt, now.toISOString());
      assert.deepEqual(rest, {
        time: '07:00',
        label: '',
        enabled: true,
        repeatType: 'recurring',
        days: ['mo', 'di', 'mi', 'do', 'fr'],
        sound: 'gentle-rise',
        volume: { start: 0.1, end: 1.0, duration: 30 },
        fadeEnabled: true,
        snooze: { enabled: true, duration: 5 },
      });
      assert.equal('updatedAt' in alarm, false);
    }
    const list = store.getAlarms();
    assert.equal(list.length, 2);
    assert.notEqual(list[0].id, list[1].id);
    assert.equal(page.window.localStorage.getItem(ITEM), JSON.stringify(plain(list)));
    assert.equal(page.window.localStorage.getItem('wecker-app-alarms'), null);
  });
});

test('addAlarm keeps given values, zeros included, and fills only what is missing', async () => {
  const cases = [
    // [data, field, expected]
    [{ time: '' }, 'time', '07:00'],
    [{ time: '23:59' }, 'time', '23:59'],
    [{ label: 'Work' }, 'label', 'Work'],
    [{ enabled: false }, 'enabled', false],
    [{ enabled: 0 }, 'enabled', true],
    [{ repeatType: '' }, 'repeatType', 'recurring'],
    [{ repeatType: 'once' }, 'repeatType', 'once'],
    [{ days: [] }, 'days', []],
    [{ days: ['so', 'sa'] }, 'days', ['so', 'sa']],
    [{ sound: '' }, 'sound', 'gentle-rise'],
    [{ sound: 'harp' }, 'sound', 'harp'],
    [{ volume: { start: 0 } }, 'volume', { start: 0, end: 1.0, duration: 30 }],
    [{ volume: { start: 0.7, end: 0.7, duration: 0 } }, 'volume', { start: 0.7, end: 0.7, duration: 0 }],
    [{ volume: { start: null, end: null, duration: null } }, 'volume', { start: 0.1, end: 1.0, duration: 30 }],
    [{ volume: 0.4 }, 'volume', { start: 0.1, end: 0.4, duration: 30 }],
    [{ fadeEnabled: false }, 'fadeEnabled', false],
    [{ snooze: { enabled: false } }, 'snooze', { enabled: false, duration: 5 }],
    [{ snooze: { duration: 0 } }, 'snooze', { enabled: true, duration: 5 }],
    [{ snooze: { duration: NaN } }, 'snooze', { enabled: true, duration: 5 }],
    [{ snooze: { duration: '12' } }, 'snooze', { enabled: true, duration: 5 }],
    [{ snooze: { duration: 12 } }, 'snooze', { enabled: true, duration: 12 }],
  ];
  await withStore({}, (store) => {
    for (const [data, field, expected] of cases) {
      assert.deepEqual(plain(store.addAlarm(data)[field]), expected, JSON.stringify(data));
    }
  });
});

test('a stored record does not change with the array its caller passed in', async () => {
  await withStore({}, (store, page) => {
    const days = ['mo'];
    const alarm = store.addAlarm({ days });
    days.push('di');
    assert.deepEqual(plain(alarm.days), ['mo']);
    assert.deepEqual(stored(page)[0].days, ['mo']);
  });
});

test('updateAlarm merges volume and snooze field by field and stamps updatedAt', async () => {
  const base = {
    time: '06:45', label: 'Work', repeatType: 'once', days: ['mo', 'fr'],
    volume: { start: 0.1, end: 0.8, duration: 30 }, snooze: { enabled: true, duration: 9 },
  };
  const cases = [
    ['only enabled', { enabled: false }, { enabled: false }],
    ['snooze without a length', { snooze: { enabled: false } }, { snooze: { enabled: false, duration: 9 } }],
    ['volume end only', { volume: { end: 0.5 } }, { volume: { start: 0.1, end: 0.5, duration: 30 } }],
    ['plain-number volume is the end volume', { volume: 0.3 }, { volume: { start: 0.1, end: 0.3, duration: 30 } }],
    ['empty repeat type keeps the old one', { repeatType: '' }, { repeatType: 'once' }],
    ['new repeat type', { repeatType: 'recurring' }, { repeatType: 'recurring' }],
    ['top-level fields replace or add', { days: [], label: '', extra: 1 }, { days: [], label: '', extra: 1 }],
    ['values are stored unchanged', { time: '', sound: '' }, { time: '', sound: '' }],
    ['the id cannot be changed', { id: 'other', label: 'x' }, { label: 'x' }],
  ];
  const created = MONDAY(6, 0);
  for (const [name, updates, changed] of cases) {
    await withStore({ now: created }, (store, page) => {
      const old = store.addAlarm(base);
      const before = plain(old);
      page.clock.tick(60_000);
      const updated = store.updateAlarm(old.id, updates);
      assert.deepEqual(plain(updated), {
        ...before, ...changed, updatedAt: new Date(created.getTime() + 60_000).toISOString(),
      }, name);
      assert.deepEqual(plain(old), before, `${name}: a held record keeps its values`);
      assert.equal(store.getAlarm(old.id), updated, name);
      assert.deepEqual(stored(page), [plain(updated)], name);
    });
  }
});

test('updateAlarm on imported records without volume, snooze or repeat type', async () => {
  const cases = [
    ['plain-number volume survives an unrelated update', { volume: 0.4 }, { enabled: false },
      { volume: { end: 0.4 }, snooze: {}, repeatType: 'recurring' }],
    ['nothing to merge', {}, { label: 'x' }, { volume: {}, snooze: {}, repeatType: 'recurring' }],
    ['update fills the records', {}, { volume: { end: 0.2 }, snooze: { duration: 3 }, repeatType: 'once' },
      { volume: { end: 0.2 }, snooze: { duration: 3 }, repeatType: 'once' }],
  ];
  for (const [name, fields, updates, expected] of cases) {
    const item = JSON.stringify([{ id: 'a1', time: '07:00', days: ['mo'], enabled: true, ...fields }]);
    await withStore({ storage: { [ITEM]: item } }, (store) => {
      const updated = plain(store.updateAlarm('a1', updates));
      for (const [field, value] of Object.entries(expected)) {
        assert.deepEqual(updated[field], value, `${name}: ${field}`);
      }
    });
  }
});

test('update, delete and toggle of an unknown id change nothing', async () => {
  await withStore({}, (store, page) => {
    store.addAlarm({ label: 'kept' });
    const before = page.window.localStorage.getItem(ITEM);
    assert.equal(store.updateAlarm('nope', { label: 'x' }), null);
    assert.equal(store.deleteAlarm('nope'), false);
    assert.equal(store.toggleAlarm('nope'), null);
    assert.equal(store.getAlarm('nope'), undefined);
    assert.equal(page.window.localStorage.getItem(ITEM), before);
  });
});

test('toggleAlarm flips enabled through an update; deleteAlarm removes and saves', async () => {
  await withStore({}, (store, page) => {
    const a = store.addAlarm({ label: 'a' });
    const b = store.addAlarm({ label: 'b' });
    const off = store.toggleAlarm(a.id);
    assert.equal(off.enabled, false);
    assert.ok(off.updatedAt);
    assert.equal(store.toggleAlarm(a.id).enabled, true);
    assert.equal(store.deleteAlarm(a.id), true);
    assert.deepEqual(stored(page).map((x) => x.label), ['b']);
    assert.equal(store.getAlarm(b.id).label, 'b');
  });
});

test('getAlarms orders by time, keeps stored order for equal times and returns a new list', async () => {
  await withStore({}, (store, page) => {
    for (const [time, label] of [['08:00', 'late'], ['06:30', 'first'], ['23:59', 'night'],
      ['06:30', 'second'], ['00:00', 'midnight']]) {
      store.addAlarm({ time, label });
    }
    const list = store.getAlarms();
    assert.deepEqual(plain(list).map((a) => a.label), ['midnight', 'first', 'second', 'late', 'night']);
    list.length = 0;
    assert.equal(store.getAlarms().length, 5);
    // Stored order is creation order.
    assert.deepEqual(stored(page).map((a) => a.label), ['late', 'first', 'night', 'second', 'midnight']);
  });
});

test('with no alarms, getAlarms reads storage again on every call', async () => {
  await withStore({}, (store, page) => {
    assert.deepEqual(plain(store.getAlarms()), []);
    page.window.localStorage.setItem(ITEM, JSON.stringify([record({ id: 'late', time: '09:00' })]));
    assert.deepEqual(plain(store.getAlarms()).map((a) => a.id), ['late']);
  });
});

test('unreadable stored lists load as no alarms', async () => {
  const items = [
    ['not JSON', '[{"id":'],
    ['an object', '{"id":"a","time":"07:00"}'],
    ['a number', '0'],
    ['empty', ''],
  ];
  for (const [name, text] of items) {
    await withStore({ storage: { [ITEM]: text } }, (store) => {
      assert.deepEqual(plain(store.getAlarms()), [], name);
      assert.equal(store.getNextAlarm(), null, name);
    });
  }
  // Only the doubled-prefix item is the list; non-records inside it are skipped.
  const good = record({ id: 'a', time: '07:00' });
  await withStore({
    storage: { 'wecker-app-alarms': JSON.stringify([good]), [ITEM]: JSON.stringify([null, 5, good]) },
  }, (store) => {
    assert.deepEqual(plain(store.getAlarms()), [good]);
  });
  await withStore({ storage: { 'wecker-app-alarms': JSON.stringify([good]) } }, (store) => {
    assert.deepEqual(plain(store.getAlarms()), []);
  });
});

test('getNextAlarm follows the next-occurrence rule', async () => {
  const cases = [
    // [name, now, stored records, expected id or null]
    ['later today', MONDAY(7, 0), [record({ id: 'a', time: '07:30' })], 'a'],
    ['current minute counts as past: a week later', MONDAY(7, 30, 40), [record({ id: 'a', time: '07:30' })], 'a'],
    ['current minute with a Tuesday alarm', MONDAY(7, 30, 40),
      [record({ id: 'mon', time: '07:30' }), record({ id: 'tue', time: '06:00', days: ['di'] })], 'tue'],
    ['later today beats an earlier time tomorrow', MONDAY(7, 0),
      [record({ id: 'tue', time: '05:00', days: ['di'] }), record({ id: 'mon', time: '21:00' })], 'mon'],
    ['earliest of tomorrow', MONDAY(23, 0),
      [record({ id: 'eight', time: '08:00', days: ['di'] }), record({ id: 'six', time: '06:00', days: ['di'] })], 'six'],
    ['passed today, on again tomorrow', MONDAY(7, 31), [record({ id: 'a', time: '07:30', days: ['mo', 'di'] })], 'a'],
    ['nearest day wins over an earlier time later in the week', MONDAY(9, 0),
      [record({ id: 'sat', time: '05:00', days: ['sa'] }), record({ id: 'wed', time: '10:00', days: ['mi'] })], 'wed'],
    ['week wraps to Sunday', new Date(2026, 2, 14, 23, 0),
      [record({ id: 'fri', time: '06:00', days: ['fr'] }), record({ id: 'sun', time: '09:00', days: ['so'] })], 'sun'],
    ['Sunday is today', new Date(2026, 2, 15, 5, 0), [record({ id: 'sun', time: '06:00', days: ['so'] })], 'sun'],
    ['once alarms count like recurring ones', MONDAY(7, 0),
      [record({ id: 'once', time: '08:00', repeatType: 'once' })], 'once'],
    ['disabled alarms never', MONDAY(7, 0),
      [record({ id: 'a', time: '08:00', enabled: false }), record({ id: 'b', time: '09:00', enabled: false })], null],
    ['empty days never', MONDAY(7, 0), [record({ id: 'a', time: '08:00', days: [] })], null],
    ['empty days skipped for the next one', MONDAY(7, 0),
      [record({ id: 'none', time: '07:10', days: [] }), record({ id: 'b', time: '09:00' })], 'b'],
    ['equal times: stored order', MONDAY(7, 0),
      [record({ id: 'first', time: '08:00' }), record({ id: 'second', time: '08:00' })], 'first'],
    // Such alarms never ring, so they are never next either.
    ['no known day: none', MONDAY(7, 0),
      [record({ id: 'b', time: '09:00', days: ['xx'] }), record({ id: 'a', time: '08:00', days: ['yy'] })], null],
    ['no alarms', MONDAY(7, 0), [], null],
  ];
  for (const [name, now, records, expected] of cases) {
    await withStore({ now, storage: { [ITEM]: JSON.stringify(records) } }, (store, page) => {
      const next = store.getNextAlarm();
      assert.equal(next === null ? null : next.id, expected, name);
      if (next) assert.equal(next, store.getAlarm(expected), `${name}: the store's own record`);
      assert.deepEqual(JSON.parse(store.exportAlarms()), records, `${name}: stored order unchanged`);
      assert.deepEqual(page.logs, [], name);
    });
  }
});

test('exportAlarms pretty-prints the list in stored order', async () => {
  const records = [record({ id: 'b', time: '09:00' }), record({ id: 'a', time: '06:00' })];
  await withStore({ storage: { [ITEM]: JSON.stringify(records) } }, (store) => {
    assert.equal(store.exportAlarms(), JSON.stringify(records, null, 2));
  });
});

test('import replaces the list; export and import round-trip', async () => {
  await withStore({}, (store, page) => {
    store.addAlarm({ time: '09:00', label: 'x' });
    store.addAlarm({ time: '06:00', label: 'y', days: [] });
    const text = store.exportAlarms();
    store.clearAllAlarms();
    assert.equal(page.window.localStorage.getItem(ITEM), '[]');
    assert.equal(store.importAlarms(text), true);
    assert.equal(store.exportAlarms(), text);
    assert.equal(page.window.localStorage.getItem(ITEM), JSON.stringify(JSON.parse(text)));

    assert.equal(store.importAlarms('[]'), true);
    assert.equal(page.window.localStorage.getItem(ITEM), '[]');
    assert.equal(store.getNextAlarm(), null);
  });
});

test('import keeps ids, and gives new ones to missing, empty, non-text and repeated ids', async () => {
  const elements = [
    { id: 'keep-1', time: '07:00', days: ['mo'], label: 'a' },
    { time: '07:00', days: ['mo'], label: 'b' },
    { id: '', time: '07:00', days: ['mo'], label: 'c' },
    { id: 7, time: '07:00', days: ['mo'], label: 'd' },
    { id: 'keep-1', time: '07:00', days: ['mo'], label: 'e' },
  ];
  await withStore({}, (store) => {
    assert.equal(store.importAlarms(JSON.stringify(elements)), true);
    const list = plain(JSON.parse(store.exportAlarms()));
    assert.deepEqual(list.map((a) => a.label), ['a', 'b', 'c', 'd', 'e']);
    assert.equal(list[0].id, 'keep-1');
    for (const alarm of list.slice(1)) assert.match(alarm.id, /^alarm-\d+-[0-9a-z]{1,9}$/);
    assert.equal(new Set(list.map((a) => a.id)).size, 5);
    // Nothing but the id is touched.
    assert.deepEqual(list.map(({ id, ...rest }) => rest), elements.map(({ id, ...rest }) => rest));
  });
});

test('a failed import logs "Import fehlgeschlagen:" and leaves the list as it was', async () => {
  const valid = { time: '07:00', days: ['mo'] };
  const inputs = [
    ['not JSON', 'nope', null],
    ['an object', JSON.stringify({ alarms: [] }), 'Ungültiges Format'],
    ['a text', '"[]"', 'Ungültiges Format'],
    ['null', 'null', 'Ungültiges Format'],
    ['a null element', JSON.stringify([valid, null]), null],
    ['a number element', JSON.stringify([5]), null],
    ['no time', JSON.stringify([{ days: ['mo'] }]), null],
    ['time without leading zero', JSON.stringify([{ ...valid, time: '7:00' }]), null],
    ['time out of range', JSON.stringify([{ ...valid, time: '24:00' }]), null],
    ['no days', JSON.stringify([{ time: '07:00' }]), null],
    ['days as a text', JSON.stringify([{ ...valid, days: 'mo' }]), null],
    ['unknown day code', JSON.stringify([{ ...valid, days: ['mo', 'monday'] }]), null],
  ];
  for (const [name, text, message] of inputs) {
    await withStore({}, (store, page) => {
      store.addAlarm({ label: 'mine' });
      const before = page.window.localStorage.getItem(ITEM);
      assert.equal(store.importAlarms(text), false, name);
      const errors = page.messages('Import fehlgeschlagen:', 'error');
      assert.equal(errors.length, 1, name);
      if (message) assert.equal(errors[0].args[1].message, message, name);
      assert.deepEqual(plain(store.getAlarms()).map((a) => a.label), ['mine'], name);
      assert.equal(page.window.localStorage.getItem(ITEM), before, name);
    });
  }
});

test('a failed save keeps the change in memory until a later save succeeds', async () => {
  const state = { full: false };
  await withStore({
    beforeScripts: (window) => {
      const real = window.localStorage;
      const flaky = {
        get length() {
          return real.length;
        },
        key: (i) => real.key(i),
        getItem: (name) => real.getItem(name),
        removeItem: (name) => real.removeItem(name),
        setItem(name, text) {
          if (state.full) throw new window.DOMException('full', 'QuotaExceededError');
          real.setItem(name, text);
        },
      };
      Object.defineProperty(window, 'localStorage', { configurable: true, get: () => flaky });
    },
  }, (store, page) => {
    state.full = true;
    const alarm = store.addAlarm({ label: 'unsaved' });
    assert.equal(store.getAlarm(alarm.id), alarm);
    assert.equal(stored(page), null);
    assert.equal(page.messages('LocalStorage nicht verfügbar', 'warn').length, 1);
    state.full = false;
    store.addAlarm({ label: 'second' });
    assert.deepEqual(stored(page).map((a) => a.label), ['unsaved', 'second']);
  });
});
