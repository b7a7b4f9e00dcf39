'use strict';
// The clock face and the alarm engine, on the real page in jsdom with a
// controlled clock: drawing, triggering, screen wake, tone options, snooze,
// stop, Escape and the next-alarm line.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday } = require('./support/app-page');
const { createFakeShell, rejectWith } = require('./support/fake-shell');

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

function faceText(page) {
  return ['hour1', 'hour2', 'min1', 'min2'].map(page.text).join('');
}

test('the face shows the time in the chosen format with AM/PM and today lit', async (t) => {
  const cases = [
    { at: [0, 5], format: '12', digits: '1205', am: true, pm: false },
    { at: [12, 0], format: '12', digits: '1200', am: false, pm: true },
    { at: [13, 7], format: '12', digits: '0107', am: false, pm: true },
    { at: [9, 3], format: '12', digits: '0903', am: true, pm: false },
    { at: [13, 7], format: '24', digits: '1307', am: false, pm: false },
    { at: [0, 5], format: '24', digits: '0005', am: false, pm: false },
  ];
  for (const c of cases) {
    await t.test(`${c.at.join(':')} in ${c.format}-hour mode`, async () => {
      const page = await openApp({
        now: monday(c.at[0], c.at[1], 10),
        storage: { use24HourFormat: c.format === '24' ? 'true' : 'false' },
      });
      try {
        assert.equal(faceText(page), c.digits);
        const indicator = page.document.querySelector('.ampm-indicator');
        assert.equal(indicator.classList.contains('visible'), c.format === '12');
        assert.equal(page.hasClass('am-indicator', 'active'), c.am);
        assert.equal(page.hasClass('pm-indicator', 'active'), c.pm);
        const lit = [...page.document.querySelectorAll('.weekday-item.active')].map((e) => e.dataset.day);
        assert.deepEqual(lit, ['mo']);
      } finally {
        page.close();
      }
    });
  }
});

test('an idle tick leaves the document untouched; a new minute rewrites only changed digits', async () => {
  const page = await openApp({ now: monday(6, 9, 50) });
  try {
    const observer = new page.window.MutationObserver(() => {});
    observer.observe(page.document.documentElement, {
      subtree: true, childList: true, attributes: true, characterData: true,
    });
    page.clock.tick(5 * SECOND); // 06:09:55, same minute
    assert.deepEqual(observer.takeRecords(), []);

    page.clock.tick(5 * SECOND); // 06:10:00
    const touched = new Set(observer.takeRecords().map((r) => (r.target.id || r.target.parentNode.id)));
    assert.deepEqual([...touched].sort(), ['min1', 'min2', 'time-display']);
    assert.equal(faceText(page), '0610');
    assert.equal(page.document.getElementById('time-display').getAttribute('aria-label'), 'Monday, 06:10');

    // Midnight changes the lit weekday.
    page.clock.setSystemTime(monday(23, 59, 59));
    page.clock.tick(SECOND);
    const lit = [...page.document.querySelectorAll('.weekday-item.active')].map((e) => e.dataset.day);
    assert.deepEqual(lit, ['di']);
    observer.disconnect();
  } finally {
    page.close();
  }
});

test('an alarm rings once, at the first tick inside its minute, or late within ten minutes', async (t) => {
  const cases = [
    { name: 'reached by the ticking clock', start: monday(6, 59, 50), advance: 10 * SECOND, rings: true },
    { name: 'page held up across second 0', start: monday(6, 59, 50), jump: monday(7, 0, 40), advance: SECOND, rings: true },
    // The page was held up past the minute: late within the grace window, else reported.
    { name: 'minute over before the next tick', start: monday(6, 59, 50), jump: monday(7, 1, 0), advance: SECOND, rings: true },
    { name: 'ten minutes late', start: monday(6, 59, 50), jump: monday(7, 9, 59), advance: SECOND, rings: true },
    { name: 'beyond the grace window', start: monday(6, 59, 50), jump: monday(7, 10, 1), advance: SECOND, rings: false, missed: true },
    { name: 'disabled', start: monday(6, 59, 50), advance: 10 * SECOND, rings: false, fields: { enabled: false } },
    { name: 'not set for today', start: monday(6, 59, 50), advance: 10 * SECOND, rings: false, fields: { days: ['di'] } },
    { name: 'no days at all', start: monday(6, 59, 50), advance: 10 * SECOND, rings: false, fields: { days: [] } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const alarm = alarmRecord(Object.assign({ time: '07:00', label: 'Work' }, c.fields));
      const page = await openApp({ now: c.start, alarms: [alarm] });
      try {
        if (c.jump) page.clock.setSystemTime(c.jump);
        page.clock.tick(c.advance);
        assert.equal(page.ringing(), c.rings);
        assert.equal(page.tones.length, c.rings ? 1 : 0);
        assert.equal(page.playing(), c.rings);
        assert.equal(page.text('next-alarm-text').startsWith('Missed: Work, 07:00'), !!c.missed);
        if (c.rings) {
          assert.equal(page.text('alarm-display-time'), '07:00');
          assert.equal(page.text('alarm-display-label'), 'Work');
          assert.equal(page.messages('Triggering alarm:').length, 1);
        }
      } finally {
        page.close();
      }
    });
  }
});

test('stopping or snoozing inside the alarm minute does not ring it again in that minute', async (t) => {
  for (const button of ['dismiss-btn', 'snooze-btn']) {
    await t.test(button, async () => {
      const page = await openApp({ now: monday(6, 59, 58), alarms: [alarmRecord({ time: '07:00' })] });
      try {
        page.clock.tick(2 * SECOND);
        assert.ok(page.ringing());
        page.click(button);
        assert.ok(!page.ringing());
        page.clock.tick(58 * SECOND); // rest of 07:00
        assert.ok(!page.ringing());
        assert.equal(page.tones.length, 1);
      } finally {
        page.close();
      }
    });
  }
});

test('two alarms in one minute: the earlier-created rings first, the second after it', async (t) => {
  const first = alarmRecord({ time: '07:00', label: 'First' });
  const second = alarmRecord({ time: '07:00', label: 'Second' });
  await t.test('first stopped within the minute', async () => {
    const page = await openApp({ now: monday(6, 59, 59), alarms: [first, second] });
    try {
      page.clock.tick(SECOND);
      assert.equal(page.text('alarm-display-label'), 'First');
      page.clock.tick(10 * SECOND);
      assert.equal(page.tones.length, 1, 'nothing else is examined while one rings');
      page.click('dismiss-btn');
      page.clock.tick(SECOND);
      assert.ok(page.ringing());
      assert.equal(page.text('alarm-display-label'), 'Second');
    } finally {
      page.close();
    }
  });
  await t.test('first rings past the minute: the second still rings after it', async () => {
    const page = await openApp({ now: monday(6, 59, 59), alarms: [first, second] });
    try {
      page.clock.tick(SECOND);
      page.clock.tick(MINUTE + 5 * SECOND); // 07:01:05, still ringing
      page.click('dismiss-btn');
      page.clock.tick(SECOND);
      assert.ok(page.ringing());
      assert.equal(page.text('alarm-display-label'), 'Second');
      page.click('dismiss-btn');
      page.clock.tick(2 * MINUTE);
      assert.ok(!page.ringing());
      assert.equal(page.tones.length, 2);
    } finally {
      page.close();
    }
  });
  await t.test('an alarm of the next minute passes while another rings', async () => {
    const later = alarmRecord({ time: '07:01', label: 'Later' });
    const page = await openApp({ now: monday(6, 59, 59), alarms: [first, later] });
    try {
      page.clock.tick(SECOND);
      page.clock.tick(2 * MINUTE); // 07:02:00
      page.click('dismiss-btn');
      page.clock.tick(SECOND);
      assert.ok(page.ringing(), 'rings right after the first is stopped');
      assert.equal(page.text('alarm-display-label'), 'Later');
      page.click('dismiss-btn');
      page.clock.tick(MINUTE);
      assert.ok(!page.ringing());
      assert.deepEqual(page.tones.length, 2);
    } finally {
      page.close();
    }
  });
});

test('the screen is woken at second 30 of the minute before an alarm', async (t) => {
  const cases = [
    { name: 'enabled alarm for today', time: '07:00', start: monday(6, 59, 0), wakes: 1 },
    { name: 'disabled alarm', time: '07:00', start: monday(6, 59, 0), fields: { enabled: false }, wakes: 0 },
    { name: 'alarm not set for today', time: '07:00', start: monday(6, 59, 0), fields: { days: ['di'] }, wakes: 0 },
    // Its minute before lies on the previous day, which is no reason to stay dark.
    { name: 'alarm at 00:00', time: '00:00', start: new Date(2026, 2, 8, 23, 59, 0), fields: { days: ALL_DAYS }, wakes: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = createFakeShell();
      const alarm = alarmRecord(Object.assign({ time: c.time, days: ALL_DAYS }, c.fields));
      const page = await openApp({ now: c.start, alarms: [alarm], shell });
      try {
        page.clock.tick(29 * SECOND);
        assert.equal(shell.callsOf('wake_screen').length, 0);
        page.clock.tick(31 * SECOND); // through second 30 to the alarm minute
        const wakes = shell.callsOf('wake_screen');
        assert.equal(wakes.length, c.wakes);
        for (const call of wakes) assert.equal(call.withArgs, false);
        if (c.wakes) assert.equal(page.messages('Waking screen, alarm in')[0].args[1], 30);
        assert.equal(page.ringing(), c.fields === undefined || c.time === '00:00');
      } finally {
        page.close();
      }
    });
  }

  await t.test('a failed wake request is logged and the alarm still rings', async () => {
    const shell = createFakeShell({ answers: { wake_screen: rejectWith('no display') } });
    const page = await openApp({ now: monday(6, 59, 0), alarms: [alarmRecord({ time: '07:00' })], shell });
    try {
      page.clock.tick(31 * SECOND);
      await page.flush();
      const errors = page.messages('Wake screen error:', 'error');
      assert.equal(errors.length, 1);
      assert.equal(errors[0].args[1], 'no display');
      page.clock.tick(30 * SECOND);
      assert.ok(page.ringing());
    } finally {
      page.close();
    }
  });
});

test('the tone and the Snooze button follow the record', async (t) => {
  const cases = [
    { name: 'fade with a volume record', fields: { volume: { start: 0.1, end: 0.8, duration: 30 } },
      sound: 'gentle-rise', options: { startVolume: 0.1, endVolume: 0.8, duration: 30 }, snooze: 'block' },
    { name: 'plain-number volume without fade', fields: { volume: 0.4, fadeEnabled: false, sound: 'harp' },
      sound: 'harp', options: { startVolume: 0.4, endVolume: 0.4, duration: 0 }, snooze: 'block' },
    { name: 'volume record without end, no fade', fields: { volume: { start: 0.3 }, fadeEnabled: false },
      sound: 'gentle-rise', options: { startVolume: 0.7, endVolume: 0.7, duration: 0 }, snooze: 'block' },
    { name: 'bare record', bare: true,
      sound: 'gentle-rise', options: { startVolume: 0.1, endVolume: 0.7, duration: 30 }, snooze: 'none' },
    { name: 'snooze switched off, empty sound', fields: { snooze: { enabled: false, duration: 5 }, sound: '' },
      sound: 'gentle-rise', options: { startVolume: 0.1, endVolume: 1, duration: 30 }, snooze: 'none' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const alarm = c.bare
        ? { id: 'alarm-bare', time: '07:00', label: '', enabled: true, days: ['mo'] }
        : alarmRecord(Object.assign({ time: '07:00' }, c.fields));
      const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
      try {
        page.clock.tick(SECOND);
        assert.deepEqual(page.tones, [{ sound: c.sound, options: c.options }]);
        assert.equal(page.byId('snooze-btn').style.display, c.snooze);
        assert.equal(page.text('alarm-display-label'), 'Alarm');
      } finally {
        page.close();
      }
    });
  }
});

test('Snooze silences the alarm and rings a copy after the snooze length', async (t) => {
  const cases = [
    { duration: 5, minutes: 5 },
    { duration: undefined, minutes: 9 },
    { duration: 0, minutes: 9 },
    { duration: -3, minutes: 9 }, // would otherwise re-ring at once
  ];
  for (const c of cases) {
    await t.test(`stored length ${c.duration}`, async () => {
      const snooze = c.duration === undefined ? { enabled: true } : { enabled: true, duration: c.duration };
      const page = await openApp({ now: monday(6, 59, 59), alarms: [alarmRecord({ time: '07:00', snooze })] });
      try {
        page.clock.tick(SECOND);
        page.click('snooze-btn');
        assert.ok(!page.ringing());
        assert.equal(page.playing(), false);
        assert.equal(page.text('next-alarm-text'), `Snooze: ${c.minutes} min`);
        assert.ok(page.hasClass('next-alarm-text', 'alarm-set'));
        page.clock.tick(c.minutes * MINUTE - SECOND);
        assert.ok(!page.ringing());
        page.clock.tick(SECOND);
        assert.ok(page.ringing());
        assert.equal(page.playing(), true);
        assert.equal(page.tones.length, 2);
      } finally {
        page.close();
      }
    });
  }

  await t.test('a snooze that ends while another alarm rings rings after it', async () => {
    const snoozed = alarmRecord({ time: '07:00', label: 'Snoozed', snooze: { enabled: true, duration: 2 } });
    const other = alarmRecord({ time: '07:01', label: 'Other' });
    const page = await openApp({ now: monday(6, 59, 59), alarms: [snoozed, other] });
    try {
      page.clock.tick(SECOND);
      page.click('snooze-btn');
      page.clock.tick(MINUTE); // 07:01:00: the other rings
      assert.equal(page.text('alarm-display-label'), 'Other');
      page.clock.tick(MINUTE); // the snooze ends now
      assert.equal(page.text('alarm-display-label'), 'Other');
      page.click('dismiss-btn');
      page.clock.tick(SECOND);
      assert.ok(page.ringing());
      assert.equal(page.text('alarm-display-label'), 'Snoozed');
      page.click('dismiss-btn');
      page.clock.tick(10 * MINUTE);
      assert.ok(!page.ringing());
      assert.equal(page.tones.length, 3);
    } finally {
      page.close();
    }
  });
});

test('Stop ends the ringing, deletes a once alarm and refreshes list, line and schedule', async (t) => {
  const cases = [
    { repeatType: 'once', kept: false, line: 'No alarm set' },
    { repeatType: 'recurring', kept: true, line: 'Tomorrow, 07:00' },
  ];
  for (const c of cases) {
    await t.test(c.repeatType, async () => {
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const alarm = alarmRecord({ time: '07:00', repeatType: c.repeatType });
      const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm], shell });
      try {
        await page.flush();
        page.clock.tick(SECOND);
        await page.flush();
        shell.clear();
        page.click('dismiss-btn');
        await page.flush();
        assert.ok(!page.ringing());
        assert.equal(page.playing(), false);
        assert.equal(page.storedAlarms().length, c.kept ? 1 : 0);
        assert.equal(page.document.querySelectorAll('#alarms-list .alarm-item').length, c.kept ? 1 : 0);
        assert.equal(page.text('next-alarm-text'), c.line);
        // The render and the Stop each synchronise once.
        assert.equal(shell.callsOf('update_wake_schedule').length, 2);
        assert.equal(page.messages('Once alarm deleted:').length, c.kept ? 0 : 1);
      } finally {
        page.close();
      }
    });
  }

  await t.test('a snoozed once alarm stays until its snoozed ringing is stopped', async () => {
    const alarm = alarmRecord({ time: '07:00', repeatType: 'once', snooze: { enabled: true, duration: 5 } });
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
    try {
      page.clock.tick(SECOND);
      page.click('snooze-btn');
      assert.equal(page.storedAlarms().length, 1);
      page.clock.tick(5 * MINUTE);
      assert.ok(page.ringing());
      page.click('dismiss-btn');
      assert.equal(page.storedAlarms().length, 0);
      assert.ok(page.document.querySelector('#alarms-list .empty-state'));
    } finally {
      page.close();
    }
  });
});

test('Escape stops a ringing alarm, otherwise closes the editor', async (t) => {
  await t.test('while ringing, with the editor open', async () => {
    const alarm = alarmRecord({ time: '07:00', repeatType: 'once' });
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
    try {
      page.click('add-alarm-btn');
      page.clock.tick(SECOND);
      assert.ok(page.ringing());
      page.key('Escape');
      assert.ok(!page.ringing());
      assert.equal(page.playing(), false);
      assert.equal(page.storedAlarms().length, 0, 'Escape is Stop, which deletes a once alarm');
      assert.ok(!page.hasClass('alarm-modal', 'hidden'), 'the editor stays open');
      page.key('Escape');
      assert.ok(page.hasClass('alarm-modal', 'hidden'));
    } finally {
      page.close();
    }
  });
  await t.test('other keys do nothing', async () => {
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarmRecord({ time: '07:00' })] });
    try {
      page.clock.tick(SECOND);
      page.key('Enter');
      assert.ok(page.ringing());
    } finally {
      page.close();
    }
  });
});

test('past midnight the status line counts its days from the new date', async (t) => {
  const cases = [
    { name: 'an alarm every day', alarm: { time: '07:00', days: ALL_DAYS }, before: 'Tomorrow, 07:00', after: 'Today, 07:00' },
    { name: 'an alarm on Wednesdays', alarm: { time: '07:00', days: ['mi'] }, before: 'Wednesday, 07:00', after: 'Tomorrow, 07:00' },
    // Rung at 23:57 and snoozed: the snooze keeps its line.
    { name: 'a snooze across midnight', alarm: { time: '23:57', days: ALL_DAYS }, snooze: true, before: 'Snooze: 5 min', after: 'Snooze: 5 min' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openApp({ now: monday(23, 56, 50), alarms: [alarmRecord(c.alarm)] });
      try {
        page.clock.tick(90 * SECOND);
        if (c.snooze) {
          assert.ok(page.ringing());
          page.click('snooze-btn');
        }
        assert.equal(page.text('next-alarm-text'), c.before);
        page.clock.tick(3 * MINUTE);
        assert.equal(page.text('next-alarm-text'), c.after);
      } finally {
        page.close();
      }
    });
  }
});

test('the status line names the next alarm', async (t) => {
  const cases = [
    { name: 'later today', alarms: [{ time: '07:00', days: ['mo'] }], line: 'Today, 07:00' },
    { name: 'current minute counts as passed', alarms: [{ time: '06:00', days: ['mo'] }], line: 'Monday, 06:00' },
    { name: 'tomorrow', alarms: [{ time: '05:00', days: ['di'] }], line: 'Tomorrow, 05:00' },
    { name: 'in three days', alarms: [{ time: '07:00', days: ['do'] }], line: 'Thursday, 07:00' },
    { name: 'label first', alarms: [{ time: '07:00', days: ['di'], label: 'Work' }], line: 'Work, 07:00' },
    { name: 'earliest wins', alarms: [{ time: '08:00', days: ['di'] }, { time: '06:30', days: ['di'] }], line: 'Tomorrow, 06:30' },
    { name: 'only disabled alarms', alarms: [{ time: '07:00', enabled: false }], line: 'No alarm set' },
    { name: 'no alarms', alarms: [], line: 'No alarm set' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openApp({ now: monday(6, 0, 10), alarms: c.alarms.map((a) => alarmRecord(a)) });
      try {
        assert.equal(page.text('next-alarm-text'), c.line);
        assert.equal(page.hasClass('next-alarm-text', 'alarm-set'), c.line !== 'No alarm set');
      } finally {
        page.close();
      }
    });
  }
});
