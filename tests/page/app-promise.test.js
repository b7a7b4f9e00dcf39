'use strict';
// What the clock promises with damaged or surprising data: unusable stored
// times, a snooze older than its record, snooze lengths from storage,
// repeated ids, long labels, a reload while ringing or snoozed, and storage
// that reads but cannot be written. The real page in jsdom, clock controlled.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday, reload } = require('./support/app-page');
const { createFakeShell } = require('./support/fake-shell');

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

function rows(page) {
  return [...page.document.querySelectorAll('#alarms-list .alarm-item')];
}


test('a record with an unusable time is listed but never next, never sent and never rung', async (t) => {
  for (const time of ['', '7:00', '25:99', '07:00:00', null]) {
    await t.test(JSON.stringify(time), async () => {
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const broken = alarmRecord({ time, label: 'Broken', days: ALL_DAYS });
      const good = alarmRecord({ time: '09:00', label: 'Good', days: ALL_DAYS });
      const page = await openApp({ now: monday(6, 55, 0), alarms: [broken, good], shell });
      try {
        await page.flush();
        assert.equal(rows(page).length, 2, 'both are listed, so the broken one can be fixed');
        assert.equal(page.text('next-alarm-text'), 'Good, 09:00');
        const sent = shell.callsOf('update_wake_schedule').map((c) => c.args);
        assert.ok(sent.length >= 1);
        for (const args of sent) {
          assert.deepEqual(args, { nextWake: '2026-03-09T09:00:00', alarmTime: '09:00', label: 'Good' });
        }
        assert.deepEqual(page.messages('Sync wake schedule error:'), []);
        page.clock.tick(10 * MINUTE); // across 07:00
        assert.equal(page.ringing(), false);
        assert.equal(shell.callsOf('wake_screen').length, 0);
      } finally {
        page.close();
      }
    });
  }
});

test('Stop after a snoozed ringing deletes the alarm only if its record is still "once"', async (t) => {
  const cases = [
    { name: 'unchanged once alarm', edit: null, kept: false },
    { name: 'made recurring while snoozed', edit: 'recurring', kept: true },
    // Deleting it also cancels its snooze.
    { name: 'deleted while snoozed', edit: 'delete', kept: false, rings: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const alarm = alarmRecord({ time: '07:00', label: 'Once', repeatType: 'once', snooze: { enabled: true, duration: 5 } });
      const other = alarmRecord({ time: '21:00', label: 'Other' });
      const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm, other] });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        if (c.edit) {
          page.click(rows(page)[0].querySelector('.alarm-info'));
          if (c.edit === 'recurring') {
            page.click(page.document.querySelector('.repeat-type-btn[data-type="recurring"]'));
            page.click('save-alarm');
          } else {
            page.click('delete-alarm');
          }
        }
        page.clock.tick(5 * MINUTE);
        assert.equal(page.ringing(), c.rings !== false, 'the snooze rings while its record is there');
        page.click('dismiss-btn');
        const stored = page.storedAlarms();
        assert.equal(stored.some((a) => a.id === alarm.id), c.kept);
        assert.ok(stored.some((a) => a.id === other.id), 'no other alarm is touched');
        if (c.kept) assert.equal(stored.find((a) => a.id === alarm.id).repeatType, 'recurring');
      } finally {
        page.close();
      }
    });
  }
});

test('snooze lengths from storage are held to 1 to 30 minutes at ring time', async (t) => {
  const cases = [
    { duration: 40000, minutes: 30 },
    { duration: 0.001, minutes: 1 },
    { duration: 2 ** 40, minutes: 30 },
    { duration: 12.4, minutes: 12 },
    { duration: 0, minutes: 9 },
    { duration: -3, minutes: 9 },
    { duration: '5', minutes: 9 },
  ];
  for (const c of cases) {
    await t.test(String(c.duration), async () => {
      const alarm = alarmRecord({ time: '07:00', snooze: { enabled: true, duration: c.duration } });
      const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        assert.equal(page.text('next-alarm-text'), `Snooze: ${c.minutes} min`);
        page.clock.tick(c.minutes * MINUTE - SECOND);
        assert.equal(page.ringing(), false, 'not before the snooze length');
        page.clock.tick(SECOND);
        assert.equal(page.ringing(), true, 'at the snooze length');
      } finally {
        page.close();
      }
    });
  }
});

test('ids are made unique at load and the repaired list is stored', async () => {
  const first = alarmRecord({ id: 'alarm-same', time: '06:00', label: 'First' });
  const second = alarmRecord({ id: 'alarm-same', time: '07:00', label: 'Second' });
  const nameless = alarmRecord({ time: '08:00', label: 'Nameless' });
  delete nameless.id;
  const empty = alarmRecord({ id: '', time: '09:00', label: 'Empty' });
  const page = await openApp({ alarms: [first, second, nameless, empty] });
  try {
    const stored = page.storedAlarms();
    const ids = stored.map((a) => a.id);
    assert.equal(new Set(ids).size, 4, 'four distinct ids');
    assert.equal(ids[0], 'alarm-same', 'the first keeps its id');
    for (const id of ids.slice(1)) assert.match(id, /^alarm-\d+-[0-9a-z]{1,9}$/);
    assert.deepEqual(stored.map((a) => a.label), ['First', 'Second', 'Nameless', 'Empty']);

    // Each row opens its own alarm, and Delete removes only that one.
    for (const [index, label] of ['First', 'Second', 'Nameless', 'Empty'].entries()) {
      page.click(rows(page)[index].querySelector('.alarm-info'));
      assert.equal(page.byId('alarm-label').value, label);
      page.click('close-modal');
    }
    page.click(rows(page)[1].querySelector('.alarm-info'));
    page.click('delete-alarm');
    assert.deepEqual(page.storedAlarms().map((a) => a.label), ['First', 'Nameless', 'Empty']);
    page.click(rows(page)[1].querySelector('.alarm-info'));
    page.click('delete-alarm');
    assert.deepEqual(page.storedAlarms().map((a) => a.label), ['First', 'Empty']);
  } finally {
    page.close();
  }
});

test('the editor caps the label at 40 characters without cutting a character in half', async () => {
  const page = await openApp();
  try {
    assert.equal(page.byId('alarm-label').getAttribute('maxlength'), '40');
    page.click('add-alarm-btn');
    // A script or a paste can get past maxlength; the save still caps it.
    page.byId('alarm-label').value = '⏰'.repeat(39) + 'x'.repeat(200);
    page.click('save-alarm');
    const [saved] = page.storedAlarms();
    assert.equal(Array.from(saved.label).length, 40);
    assert.equal(saved.label, '⏰'.repeat(39) + 'x');
    page.click(rows(page)[0].querySelector('.alarm-info'));
    page.byId('alarm-label').value = 'Short';
    page.click('save-alarm');
    assert.equal(page.storedAlarms()[0].label, 'Short');
  } finally {
    page.close();
  }
});

test('a reload while ringing rings the alarm again; Stop ends it for good', async () => {
  const alarm = alarmRecord({ time: '07:00', label: 'Work' });
  let page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
  try {
    page.clock.tick(SECOND);
    assert.ok(page.ringing());
    const kept = JSON.parse(page.window.localStorage.getItem('ringingAlarm'));
    assert.equal(kept.alarm.id, alarm.id);

    page = await reload(page, { after: 3 * SECOND });
    assert.ok(page.ringing(), 'rings again after the reload');
    assert.equal(page.text('alarm-display-label'), 'Work');
    assert.equal(page.playing(), true);

    page.click('dismiss-btn');
    assert.equal(page.window.localStorage.getItem('ringingAlarm'), null);
    page.clock.tick(MINUTE);
    assert.equal(page.ringing(), false, 'not rung again in its minute');

    page = await reload(page);
    assert.equal(page.ringing(), false, 'a stopped alarm stays stopped');
  } finally {
    page.close();
  }
});

test('a reload in the minute of an alarm just stopped does not ring it again; its next day does', async () => {
  const alarm = alarmRecord({ time: '07:00', label: 'Daily', days: ALL_DAYS });
  let page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
  try {
    page.clock.tick(SECOND);
    assert.ok(page.ringing());
    page.click('dismiss-btn');
    assert.equal(page.ringing(), false);

    page = await reload(page, { after: 5 * SECOND });
    assert.equal(page.ringing(), false, 'not rung afresh after the reload');
    page.clock.tick(MINUTE);
    assert.equal(page.ringing(), false);
    assert.equal(page.storedAlarms().length, 1, 'the recurring alarm is kept');

    page.clock.tick(24 * 60 * MINUTE - MINUTE - 5 * SECOND);
    assert.ok(page.ringing(), 'rings the next morning');
  } finally {
    page.close();
  }
});

test('a ringing older than twelve hours is not resumed', async () => {
  const alarm = alarmRecord({ time: '07:00' });
  let page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
  try {
    page.clock.tick(SECOND);
    page = await reload(page, { after: 13 * 60 * MINUTE });
    assert.equal(page.ringing(), false);
    assert.equal(page.window.localStorage.getItem('ringingAlarm'), null);
  } finally {
    page.close();
  }
});

test('a reload during a snooze keeps the snooze: it rings at its due time', async (t) => {
  const cases = [
    // Still inside the alarm's own minute: the snoozed occurrence must not
    // ring afresh (that ringing would also swallow the snooze).
    { name: 'reloaded in the alarm\'s own minute', after: 10 * SECOND, ringsAt: 5 * MINUTE - 10 * SECOND },
    { name: 'reloaded two minutes in', after: 2 * MINUTE, ringsAt: 3 * MINUTE },
    { name: 'reloaded after its due time, within the grace window', after: 7 * MINUTE, ringsAt: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const alarm = alarmRecord({ time: '07:00', label: 'Nap', snooze: { enabled: true, duration: 5 } });
      let page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        const kept = JSON.parse(page.window.localStorage.getItem('snoozedAlarms'));
        assert.equal(kept.length, 1);
        assert.equal(kept[0].dueAt, monday(7, 5, 0).getTime());

        page = await reload(page, { after: c.after });
        if (c.ringsAt > 0) {
          assert.equal(page.ringing(), false);
          page.clock.tick(c.ringsAt - SECOND);
          assert.equal(page.ringing(), false, 'not before its due time');
          page.clock.tick(SECOND);
        } else {
          page.clock.tick(SECOND);
        }
        assert.ok(page.ringing(), 'the snooze rings');
        assert.equal(page.text('alarm-display-label'), 'Nap');
        assert.equal(page.window.localStorage.getItem('snoozedAlarms'), null, 'no longer pending');
        page.click('dismiss-btn');
        page.clock.tick(10 * MINUTE);
        assert.equal(page.ringing(), false, 'rings once');
      } finally {
        page.close();
      }
    });
  }

  await t.test('found long after its due time: reported missed, not rung', async () => {
    const alarm = alarmRecord({ time: '07:00', label: 'Nap', snooze: { enabled: true, duration: 5 } });
    let page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
    try {
      page.clock.tick(SECOND);
      page.click('snooze-btn');
      page = await reload(page, { after: 30 * MINUTE });
      page.clock.tick(SECOND);
      assert.equal(page.ringing(), false);
      assert.equal(page.text('next-alarm-text'), 'Missed: Nap, 07:00');
      assert.equal(page.window.localStorage.getItem('snoozedAlarms'), null);
    } finally {
      page.close();
    }
  });
});

test('a snooze survives the machine sleeping through its timer', async () => {
  const alarm = alarmRecord({ time: '07:00', snooze: { enabled: true, duration: 5 } });
  const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
  try {
    page.clock.tick(SECOND);
    page.click('snooze-btn');
    // The machine sleeps: the clock moves on, no timer fires.
    page.clock.setSystemTime(monday(7, 8, 0));
    page.clock.tick(SECOND);
    assert.ok(page.ringing(), 'the first tick after waking rings the snooze');
  } finally {
    page.close();
  }
});

test('a late tick catches up and re-arms the wake schedule', async (t) => {
  const cases = [
    { name: 'resumed 70 s after the alarm: rings late', resume: monday(7, 1, 10), rings: true, line: null },
    { name: 'resumed 20 min after: reported missed', resume: monday(7, 20, 0), rings: false, line: 'Missed: Work, 07:00' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const alarm = alarmRecord({ time: '07:00', label: 'Work', days: ['mo', 'di'] });
      const page = await openApp({ now: monday(6, 59, 50), alarms: [alarm], shell });
      try {
        await page.flush();
        assert.equal(shell.callsOf('update_wake_schedule').at(-1).args.nextWake, '2026-03-09T07:00:00');
        shell.clear();
        page.clock.setSystemTime(c.resume);
        page.clock.tick(SECOND);
        await page.flush();
        assert.equal(page.ringing(), c.rings);
        if (c.line) assert.equal(page.text('next-alarm-text'), c.line);
        const sent = shell.callsOf('update_wake_schedule').map((call) => call.args);
        assert.deepEqual(sent.at(-1), { nextWake: '2026-03-10T07:00:00', alarmTime: '07:00', label: 'Work' });
        // One re-sync for the event, not one per reason.
        assert.equal(sent.length, 1);
        if (!c.rings) {
          page.clock.tick(MINUTE);
          assert.equal(page.text('next-alarm-text'), c.line, 'stays until the next refresh');
        }
      } finally {
        page.close();
      }
    });
  }
});

test('storage that reads but cannot be written: alarms load and ring, and the notice shows', async (t) => {
  const refuseWrites = (window) => {
    const refuse = () => {
      throw new window.DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
    window.Storage.prototype.setItem = refuse;
    window.Storage.prototype.removeItem = refuse;
  };
  await t.test('read-only', async () => {
    const alarm = alarmRecord({ time: '07:00', label: 'Work' });
    const page = await openApp({
      now: monday(6, 59, 0), alarms: [alarm], storage: { use24HourFormat: 'false' }, beforeScripts: refuseWrites,
    });
    try {
      assert.equal(rows(page).length, 1);
      assert.equal(page.text('next-alarm-text'), 'Work, 07:00');
      assert.equal(page.text('format-label'), '12H', 'settings load too');
      assert.ok(page.hasClass('storage-notice', 'visible'));
      assert.match(page.text('storage-notice'), /cannot be saved/);
      page.clock.tick(MINUTE);
      assert.ok(page.ringing());
      page.click('dismiss-btn');
      assert.equal(page.ringing(), false);
    } finally {
      page.close();
    }
  });
  await t.test('writable: no notice', async () => {
    const page = await openApp({ alarms: [alarmRecord()] });
    try {
      assert.equal(page.hasClass('storage-notice', 'visible'), false);
    } finally {
      page.close();
    }
  });
  await t.test('a save that fails later shows the notice', async () => {
    const page = await openApp({ alarms: [alarmRecord({ label: 'Before' })] });
    try {
      refuseWrites(page.window);
      page.click(page.document.querySelector('.alarm-toggle'));
      assert.ok(page.hasClass('storage-notice', 'visible'));
    } finally {
      page.close();
    }
  });
});

test('a stored snooze due beyond what a timer can wait does not ring at once', async () => {
  const alarm = alarmRecord({ time: '07:00' });
  const page = await openApp({
    now: monday(6, 0, 0),
    alarms: [alarm],
    storage: { snoozedAlarms: JSON.stringify([{ dueAt: monday(6, 0, 0).getTime() + 2 ** 32, alarm }]) },
  });
  try {
    page.clock.tick(MINUTE);
    assert.equal(page.ringing(), false);
    assert.equal(JSON.parse(page.window.localStorage.getItem('snoozedAlarms')).length, 1, 'still pending');
  } finally {
    page.close();
  }
});
