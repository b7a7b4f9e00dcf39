'use strict';
// An alarm rings exactly once per occurrence, whatever happens around it:
// edits while it rings or waits, reloads, a clock set back, a change of the
// machine's zone, several alarms at once. The real page in jsdom with a
// controlled clock, in zones with unusual rules; the expected moments come
// from the zone's rules through Intl (tests/support/week-scenario.js), never
// from the page's own date arithmetic.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, reload } = require('./support/app-page');
const { createFakeShell } = require('./support/fake-shell');
const { zonedMoment, wallText, momentAfter } = require('../support/week-scenario');

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

// The zones the page must hold in: a 30-minute daylight-saving shift, changes
// at midnight (00:00 skipped or repeated), a half-hour offset, and none.
const ZONES = ['Australia/Lord_Howe', 'America/Santiago', 'America/Havana', 'America/St_Johns', 'Asia/Tokyo'];

// V8 reads the zone from TZ again whenever it is assigned.
const startZone = process.env.TZ;
function useZone(zone) {
  process.env.TZ = zone;
}
test.after(() => {
  if (startZone === undefined) delete process.env.TZ;
  else process.env.TZ = startZone;
});

// A Wednesday in each zone, 6 May 2026, at a wall-clock time.
function wednesday(zone, hour, minute, second = 0) {
  return zonedMoment(zone, 2026, 5, 6, hour, minute) + second * SECOND;
}


function rowInfo(page, id) {
  return page.document.querySelector(`#alarms-list .alarm-item[data-id="${id}"] .alarm-info`);
}

// Opens the editor on the alarm, changes its fields and saves.
function edit(page, id, changes) {
  page.click(rowInfo(page, id));
  if (changes.time) page.byId('alarm-time').value = changes.time;
  if (changes.label !== undefined) page.byId('alarm-label').value = changes.label;
  if (changes.sound) page.byId('alarm-sound').value = changes.sound;
  if (changes.days) {
    for (const box of page.document.querySelectorAll('#alarm-form input[name="days"]')) {
      box.checked = changes.days.includes(box.value);
    }
  }
  page.click('save-alarm');
}

function zoneCase(index) {
  return ZONES[index % ZONES.length];
}

test('Stop retires a once alarm only while its record is still the one that rang', async (t) => {
  const cases = [
    { when: 'ringing', change: { time: '08:30' }, kept: true },
    { when: 'ringing', change: { days: ['do'] }, kept: true },
    { when: 'ringing', change: { label: 'Renamed' }, kept: false },
    { when: 'ringing', change: null, kept: false },
    { when: 'snoozed', change: { time: '08:30' }, kept: true },
    { when: 'snoozed', change: { days: ['mi', 'do'] }, kept: true },
    { when: 'snoozed', change: null, kept: false },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index);
    await t.test(`${c.when}, ${JSON.stringify(c.change)} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Once', repeatType: 'once', days: ['mi'],
        snooze: { enabled: true, duration: 5 } });
      const page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        assert.ok(page.ringing());
        if (c.when === 'snoozed') page.click('snooze-btn');
        if (c.change) edit(page, alarm.id, c.change);
        if (c.when === 'snoozed') {
          page.clock.tick(5 * MINUTE);
          assert.ok(page.ringing(), 'the snooze rings');
        }
        page.click('dismiss-btn');
        const stored = page.storedAlarms().find((a) => a.id === alarm.id);
        assert.equal(!!stored, c.kept);
        if (c.kept) {
          if (c.change.time) assert.equal(stored.time, c.change.time);
          if (c.change.days) assert.deepEqual(stored.days, c.change.days);
        }
      } finally {
        page.close();
      }
    });
  }
});

test('a once alarm that is missed is retired as Stop retires it, and never rings again', async (t) => {
  const cases = [
    { name: 'its snooze found after a reload long after', snooze: true, reloadAfter: 40 * MINUTE },
    { name: 'its snooze slept through', snooze: true, sleepTo: 45 * MINUTE },
    { name: 'its own minute slept through', snooze: false, sleepTo: 30 * MINUTE },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index + 1);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Once', repeatType: 'once', days: ALL_DAYS,
        snooze: { enabled: true, duration: 5 } });
      const other = alarmRecord({ time: '21:00', label: 'Other', days: ['so'] });
      const start = wednesday(zone, 6, 59, 59);
      let page = await openApp({ now: start, alarms: [alarm, other] });
      try {
        if (c.snooze) {
          page.clock.tick(SECOND);
          page.click('snooze-btn');
        }
        if (c.reloadAfter) page = await reload(page, { after: c.reloadAfter });
        if (c.sleepTo) page.clock.setSystemTime(start + c.sleepTo);
        page.clock.tick(SECOND);
        assert.equal(page.ringing(), false);
        assert.equal(page.text('next-alarm-text'), 'Missed: Once, 07:00');
        assert.deepEqual(page.storedAlarms().map((a) => a.id), [other.id], 'the once alarm is retired');
        assert.equal(rowInfo(page, alarm.id), null, 'and leaves the list');
        page.clock.tick(2 * 24 * HOUR);
        assert.equal(page.tones.length, c.snooze && !c.reloadAfter ? 1 : 0, 'no later day rings it');
      } finally {
        page.close();
      }
    });
  }
});

test('a reload in the minute after several alarms of that minute were stopped rings none of them', async (t) => {
  for (const zone of ZONES) {
    await t.test(zone, async () => {
      useZone(zone);
      const labels = ['First', 'Second', 'Third'];
      const alarms = labels.map((label) => alarmRecord({ time: '07:00', label, days: ALL_DAYS }));
      let page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms });
      try {
        const rung = [];
        for (let i = 0; i < labels.length; i++) {
          page.clock.tick(SECOND);
          assert.ok(page.ringing(), `alarm ${i + 1} rings`);
          rung.push(page.text('alarm-display-label'));
          page.click('dismiss-btn');
        }
        assert.deepEqual(rung, labels);
        page = await reload(page, { after: 2 * SECOND });
        page.clock.tick(50 * SECOND);
        assert.equal(page.ringing(), false, 'none rings again in its minute');
        assert.equal(page.tones.length, 0);
        page.clock.tick(24 * HOUR - 50 * SECOND);
        assert.ok(page.ringing(), 'the next day rings');
      } finally {
        page.close();
      }
    });
  }
});

test('a ringing cut off is resumed only within the catch-up grace; older, it is reported missed', async (t) => {
  const cases = [
    { name: 'reloaded 3 s later', rangFor: 0, after: 3 * SECOND, rings: true },
    { name: 'reloaded 9 min later', rangFor: 0, after: 9 * MINUTE, rings: true },
    { name: 'rang 40 min, reloaded 3 s later', rangFor: 40 * MINUTE, after: 3 * SECOND, rings: true },
    { name: 'reloaded 11 min later', rangFor: 0, after: 11 * MINUTE, rings: false },
    { name: 'rang 40 min, started 5 h later', rangFor: 40 * MINUTE, after: 5 * HOUR, rings: false },
    { name: 'started 13 h later', rangFor: 0, after: 13 * HOUR, rings: false },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Work', days: ['mi'] });
      let page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        assert.ok(page.ringing());
        page.clock.tick(c.rangFor);
        assert.ok(page.ringing());
        page = await reload(page, { after: c.after });
        page.clock.tick(SECOND);
        assert.equal(page.ringing(), c.rings);
        assert.equal(page.text('next-alarm-text') === 'Missed: Work, 07:00', !c.rings);
        assert.equal(page.window.localStorage.getItem('ringingAlarm') !== null, c.rings);
        page.clock.tick(2 * MINUTE);
        assert.equal(page.tones.length, 0, 'not rung afresh');
        assert.equal(page.playing(), c.rings);
      } finally {
        page.close();
      }
    });
  }
});

test('a miss told while another alarm rings can be read after Stop, until the next change', async (t) => {
  const cases = [
    { name: 'an alarm slept through', missed: { time: '07:10', label: 'Bus' }, snooze: false },
    { name: 'a snooze slept through', missed: { time: '06:50', label: 'Bus' }, snooze: true },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index + 2);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const ringing = alarmRecord({ time: '07:00', label: 'Work', days: ALL_DAYS, snooze: { enabled: true, duration: 5 } });
      const missed = alarmRecord(Object.assign({ days: ALL_DAYS, snooze: { enabled: true, duration: 15 } }, c.missed));
      const start = c.snooze ? wednesday(zone, 6, 49, 59) : wednesday(zone, 6, 59, 59);
      const page = await openApp({ now: start, alarms: [ringing, missed] });
      try {
        if (c.snooze) {
          page.clock.tick(SECOND);
          page.click('snooze-btn'); // due 07:05
          page.clock.tick(10 * MINUTE);
        } else {
          page.clock.tick(SECOND);
        }
        assert.equal(page.text('alarm-display-label'), 'Work');
        // The machine sleeps while Work rings, past the grace of the other.
        page.clock.setSystemTime(wednesday(zone, 7, 30, 0));
        page.clock.tick(SECOND);
        page.click('dismiss-btn');
        page.clock.tick(SECOND);
        const notice = `Missed: Bus, ${c.missed.time}`;
        assert.equal(page.text('next-alarm-text'), notice);
        page.clock.tick(5 * MINUTE);
        assert.equal(page.text('next-alarm-text'), notice, 'kept until the next change');
        page.click(page.document.querySelector(`.alarm-toggle[data-alarm-id="${missed.id}"]`));
        assert.equal(page.text('next-alarm-text'), 'Work, 07:00', 'an edit shows the next alarm again');
      } finally {
        page.close();
      }
    });
  }
});

test('a change of the machine\'s zone re-sends the wake schedule within a minute', async (t) => {
  const cases = [
    { from: 'America/New_York', to: 'Europe/Berlin', wall: [3, 0] },
    { from: 'Asia/Tokyo', to: 'Australia/Lord_Howe', wall: [6, 30] },
    { from: 'America/St_Johns', to: 'America/Santiago', wall: [8, 10] },
    { from: 'Australia/Lord_Howe', to: 'America/Havana', wall: [7, 30] },
  ];
  for (const c of cases) {
    await t.test(`${c.from} to ${c.to}`, async () => {
      useZone(c.from);
      const alarm = alarmRecord({ time: '07:00', label: 'Work', days: ALL_DAYS });
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const start = wednesday(c.from, c.wall[0], c.wall[1]);
      const page = await openApp({ now: start, alarms: [alarm], shell });
      try {
        await page.flush();
        const before = wallText(c.from, momentAfter(c.from, alarm, start));
        assert.equal(shell.callsOf('update_wake_schedule').at(-1).args.nextWake, before);
        useZone(c.to);
        page.clock.tick(MINUTE);
        await page.flush();
        const now = page.clock.now;
        const after = wallText(c.to, momentAfter(c.to, alarm, now - (now % MINUTE)));
        assert.notEqual(after, before, 'the case moves the next wake');
        assert.deepEqual(shell.callsOf('update_wake_schedule').at(-1).args,
          { nextWake: after, alarmTime: '07:00', label: 'Work' });
      } finally {
        page.close();
      }
    });
  }
});

test('a snooze rings after its real minutes, also when the wall clock is set meanwhile', async (t) => {
  const cases = [
    { name: 'set back 65 minutes', shift: -65 * MINUTE, rings: true },
    { name: 'set back 3 minutes', shift: -3 * MINUTE, rings: true },
    { name: 'set back a day', shift: -24 * HOUR, rings: true },
    { name: 'set forward 3 minutes: caught up at once', shift: 3 * MINUTE, rings: true, early: true },
    { name: 'set forward 30 minutes: missed', shift: 30 * MINUTE, rings: false, early: true },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Nap', days: ALL_DAYS, snooze: { enabled: true, duration: 1 } });
      const page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        page.clock.tick(10 * SECOND);
        page.clock.setSystemTime(page.clock.now + c.shift);
        if (c.early) {
          page.clock.tick(SECOND);
        } else {
          page.clock.tick(50 * SECOND - 1);
          assert.equal(page.ringing(), false, 'not before its minute');
          page.clock.tick(1);
        }
        assert.equal(page.ringing(), c.rings);
        if (!c.rings) assert.equal(page.text('next-alarm-text'), 'Missed: Nap, 07:00');
        page.clock.tick(2 * HOUR);
        assert.equal(page.tones.length, c.rings ? 2 : 1, 'the snooze rings once');
      } finally {
        page.close();
      }
    });
  }
});

test('deleting or switching off an alarm cancels its snooze; an edit rings the edited record', async (t) => {
  const cases = [
    { name: 'deleted', act: (page, id) => { page.click(rowInfo(page, id)); page.click('delete-alarm'); }, rings: false },
    { name: 'switched off', act: (page, id) => {
      page.click(page.document.querySelector(`.alarm-toggle[data-alarm-id="${id}"]`));
    }, rings: false },
    { name: 'label and tone edited', act: (page, id) => edit(page, id, { label: 'Edited', sound: 'classic-alarm' }),
      rings: true, label: 'Edited', sound: 'classic-alarm' },
    { name: 'untouched', act: () => {}, rings: true, label: 'Nap', sound: 'gentle-rise' },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index + 3);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Nap', days: ALL_DAYS, snooze: { enabled: true, duration: 5 } });
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms: [alarm], shell });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        c.act(page, alarm.id);
        page.clock.tick(SECOND);
        await page.flush();
        if (!c.rings) {
          assert.equal(page.window.localStorage.getItem('snoozedAlarms'), null, 'no snooze is kept');
        }
        page.clock.tick(5 * MINUTE - SECOND);
        assert.equal(page.ringing(), c.rings);
        if (c.rings) {
          assert.equal(page.text('alarm-display-label'), c.label);
          assert.equal(page.tones.at(-1).sound, c.sound);
        } else {
          assert.equal(page.tones.length, 1);
        }
        // Let the schedule's sync, started by the ring, answer before the page goes.
        await page.flush();
      } finally {
        page.close();
      }
    });
  }
});

test('what comes due while another alarm rings rings after it, in order, within the grace', async (t) => {
  const cases = [
    { name: 'four alarms in one minute', alarms: [['07:00', 'A'], ['07:00', 'B'], ['07:00', 'C'], ['07:00', 'D']],
      answers: [25, 25, 25, 25], want: ['A', 'B', 'C', 'D'], missed: null },
    { name: 'the next minute passes while one rings', alarms: [['07:00', 'A'], ['07:01', 'B']],
      answers: [150, 5], want: ['A', 'B'], missed: null },
    { name: 'a snooze comes due while another rings', alarms: [['07:00', 'A', 2], ['07:01', 'B']],
      answers: ['snooze', 90, 5], want: ['A', 'B', 'A'], missed: null },
    { name: 'beyond the grace: reported missed', alarms: [['07:00', 'A'], ['07:01', 'B']],
      answers: [15 * 60 + 5], want: ['A'], missed: 'Missed: B, 07:01' },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarms = c.alarms.map(([time, label, snooze]) => alarmRecord({ time, label, days: ALL_DAYS,
        snooze: { enabled: true, duration: snooze || 5 } }));
      const page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms });
      try {
        // A person who answers each ringing after its given seconds.
        const rung = [];
        let startedAt = null;
        for (let second = 0; second < 30 * 60; second++) {
          page.clock.tick(SECOND);
          if (!page.ringing()) continue;
          if (startedAt === null) {
            startedAt = second;
            rung.push(page.text('alarm-display-label'));
          }
          const wait = c.answers[rung.length - 1] ?? 5;
          if (wait === 'snooze' || second - startedAt + 1 >= wait) {
            page.click(wait === 'snooze' ? 'snooze-btn' : 'dismiss-btn');
            startedAt = null;
          }
        }
        assert.deepEqual(rung, c.want);
        if (c.missed) assert.equal(page.text('next-alarm-text'), c.missed);
        else assert.ok(!page.text('next-alarm-text').startsWith('Missed:'));
      } finally {
        page.close();
      }
    });
  }
});

test('a pending snooze is part of the wake schedule', async (t) => {
  const cases = [
    { name: 'the snooze is first', next: '07:30', snooze: 9, names: 'snooze' },
    { name: 'the next alarm is first', next: '07:05', snooze: 9, names: 'next' },
  ];
  for (const [index, c] of cases.entries()) {
    const zone = zoneCase(index + 1);
    await t.test(`${c.name} in ${zone}`, async () => {
      useZone(zone);
      const alarm = alarmRecord({ time: '07:00', label: 'Nap', days: ALL_DAYS, snooze: { enabled: true, duration: c.snooze } });
      const next = alarmRecord({ time: c.next, label: 'Next', days: ALL_DAYS });
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const page = await openApp({ now: wednesday(zone, 6, 59, 59), alarms: [alarm, next], shell });
      try {
        page.clock.tick(SECOND);
        page.clock.tick(3 * SECOND);
        page.click('snooze-btn');
        await page.flush();
        const due = wednesday(zone, 7, 0, 4) + c.snooze * MINUTE;
        const want = c.names === 'snooze' ?
          { nextWake: wallText(zone, due), alarmTime: wallText(zone, due).slice(11, 16), label: 'Nap' } :
          { nextWake: wallText(zone, momentAfter(zone, next, due - c.snooze * MINUTE)), alarmTime: c.next, label: 'Next' };
        assert.deepEqual(shell.callsOf('update_wake_schedule').at(-1).args, want);
        // The machine sleeps through the snooze: woken at its minute, it rings.
        page.clock.setSystemTime(due - (due % MINUTE));
        page.clock.tick(5 * SECOND);
        assert.equal(page.ringing(), true);
        await page.flush();
      } finally {
        page.close();
      }
    });
  }
});
