'use strict';
// Sleep prevention, the wake-helper section, the wake-schedule
// synchronisation and the start-up order, on the real page in jsdom with a
// recording fake bridge.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday } = require('./support/app-page');
const { createFakeShell, rejectWith, deferred } = require('./support/fake-shell');

const HOUR = 60 * 60 * 1000;
const WEEKDAYS = ['mo', 'di', 'mi', 'do', 'fr'];

function helperState(page) {
  return {
    dot: page.byId('helper-status-dot').className,
    text: page.text('helper-status-text'),
    button: page.text('install-helper-btn'),
    buttonClass: page.byId('install-helper-btn').className,
    disabled: page.byId('install-helper-btn').disabled,
  };
}

const INSTALLED = { dot: 'status-dot active', text: 'Active', button: 'Uninstall Helper', buttonClass: 'btn-helper-uninstall', disabled: false };
const NOT_INSTALLED = { dot: 'status-dot inactive', text: 'Not installed', button: 'Install Helper', buttonClass: 'btn-helper-install', disabled: false };
const CHECKING = { dot: 'status-dot', text: 'Checking...', button: 'Install Helper', buttonClass: 'btn-helper-install', disabled: false };

test('start-up sends its host requests in order and ends with the initialised note', async () => {
  const shell = createFakeShell({
    answers: {
      is_wake_helper_installed: true,
      get_wake_helper_status: { installed: true, next_wake: '2026-03-09T06:45:00' },
    },
  });
  const page = await openApp({
    now: monday(6, 0, 0),
    alarms: [alarmRecord({ time: '06:45', days: WEEKDAYS })],
    storage: { preventSleepEnabled: 'true' },
    shell,
  });
  try {
    assert.deepEqual(shell.names(), ['is_wake_helper_installed', 'prevent_sleep', 'is_wake_helper_installed']);
    assert.deepEqual(shell.calls[1].args, { minutes: 720 });
    assert.equal(shell.calls[0].withArgs, false);
    const last = page.logs[page.logs.length - 1];
    assert.equal(last.args[0], 'Solvane - Initialized');

    await page.flush();
    assert.deepEqual(shell.names().slice(3).sort(), [
      'get_wake_helper_status', 'is_wake_helper_installed', 'update_wake_schedule', 'update_wake_schedule',
    ]);
    assert.equal(page.byId('prevent-sleep-toggle').checked, true);
    assert.equal(page.text('power-status'), '✓ Schlafmodus wird verhindert');
    assert.ok(page.hasClass('power-status', 'active'));
    assert.deepEqual(helperState(page), INSTALLED);
    assert.equal(page.byId('wake-helper-info').style.display, 'block');
    assert.equal(page.text('wake-helper-next'), 'Next wake: 2026-03-09T06:45:00');
    assert.equal(page.messages('Prevent Sleep:')[0].args[1], 'Schlafmodus für 720 Minuten deaktiviert');
  } finally {
    page.close();
  }
});

test('without the bridge the page runs as a plain clock and asks the host nothing', async () => {
  const page = await openApp({
    now: monday(6, 59, 0),
    alarms: [alarmRecord({ time: '07:00' })],
    storage: { preventSleepEnabled: 'true' },
  });
  try {
    assert.equal(page.evaluate('shellInvoke'), null);
    assert.equal(page.evaluate('shellWindow'), null);
    page.clock.tick(60 * 1000);
    await page.flush();
    assert.ok(!page.hasClass('alarm-notification', 'hidden'), 'it still rings');
    assert.deepEqual(helperState(page), CHECKING);
    assert.equal(page.text('power-status'), '✓ Schlafmodus wird verhindert');

    page.click('install-helper-btn');
    await page.flush();
    assert.match(page.message(), /not available.*inside|run Solvane as the application/);
    assert.deepEqual(page.alerts, []);
    assert.deepEqual(helperState(page), CHECKING);
    assert.deepEqual(page.logs.filter((e) => e.level === 'jsdomError'), []);
  } finally {
    page.close();
  }
});

test('the keep-awake switch', async (t) => {
  await t.test('no stored item leaves the switch off and sends nothing', async () => {
    const shell = createFakeShell();
    const page = await openApp({ shell });
    try {
      assert.equal(page.byId('prevent-sleep-toggle').checked, false);
      assert.equal(page.text('power-status'), 'Verhindert Schlafmodus wenn Alarm aktiv');
      page.clock.tick(10 * HOUR);
      assert.equal(shell.callsOf('prevent_sleep').length, 0);
    } finally {
      page.close();
    }
  });

  await t.test('switching on asks at once and renews every 10 hours from start-up; off ends the hold and the renewals', async () => {
    const shell = createFakeShell();
    const page = await openApp({ shell });
    try {
      page.clock.tick(3 * HOUR);
      page.change('prevent-sleep-toggle', true);
      assert.equal(page.window.localStorage.getItem('preventSleepEnabled'), 'true');
      assert.equal(page.text('power-status'), '✓ Schlafmodus wird verhindert');
      assert.equal(shell.callsOf('prevent_sleep').length, 1);
      page.clock.tick(7 * HOUR - 1);
      assert.equal(shell.callsOf('prevent_sleep').length, 1);
      page.clock.tick(1);
      assert.equal(shell.callsOf('prevent_sleep').length, 2);
      page.clock.tick(10 * HOUR);
      assert.equal(shell.callsOf('prevent_sleep').length, 3);
      assert.deepEqual(shell.callsOf('prevent_sleep').map((c) => c.args.minutes), [720, 720, 720]);

      page.change('prevent-sleep-toggle', false);
      assert.equal(page.window.localStorage.getItem('preventSleepEnabled'), 'false');
      assert.equal(page.text('power-status'), 'Verhindert Schlafmodus wenn Alarm aktiv');
      assert.ok(!page.hasClass('power-status', 'active'));
      assert.deepEqual(shell.callsOf('prevent_sleep').map((c) => c.args.minutes), [720, 720, 720, 0]);
      page.clock.tick(20 * HOUR);
      assert.equal(shell.callsOf('prevent_sleep').length, 4);
    } finally {
      page.close();
    }
  });

  await t.test('a refused request is logged and leaves the switch on', async () => {
    const shell = createFakeShell({ answers: { prevent_sleep: rejectWith('caffeinate not found') } });
    const page = await openApp({ shell, storage: { preventSleepEnabled: 'true' } });
    try {
      await page.flush();
      const errors = page.messages('Fehler bei prevent_sleep:', 'error');
      assert.equal(errors.length, 1);
      assert.equal(errors[0].args[1], 'caffeinate not found');
      assert.equal(page.byId('prevent-sleep-toggle').checked, true);
      assert.equal(page.text('power-status'), '✓ Schlafmodus wird verhindert');
    } finally {
      page.close();
    }
  });
});

test('the wake-helper section shows what the host reports', async (t) => {
  const cases = [
    { name: 'installed', answer: true, state: INSTALLED },
    { name: 'not installed', answer: false, state: NOT_INSTALLED },
    { name: 'query failed', answer: rejectWith('launchctl failed'), state: CHECKING, error: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = createFakeShell({ answers: { is_wake_helper_installed: c.answer } });
      const page = await openApp({ shell, alarms: [] });
      try {
        await page.flush();
        assert.deepEqual(helperState(page), c.state);
        assert.equal(page.messages('Wake helper init error:', 'error').length, c.error ? 1 : 0);
        assert.equal(page.byId('wake-helper-info').style.display, 'none');
      } finally {
        page.close();
      }
    });
  }
});

test('installing and removing the helper', async (t) => {
  await t.test('install: busy, then installed and synchronised', async () => {
    const install = deferred();
    const shell = createFakeShell({ answers: { install_wake_helper: () => install.promise } });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45', days: WEEKDAYS })] });
    try {
      await page.flush();
      page.click('settings-btn');
      shell.clear();
      page.click('install-helper-btn');
      assert.ok(page.document.querySelector('.settings-panel').classList.contains('visible'));
      assert.equal(page.text('install-helper-btn'), 'Installing...');
      assert.equal(page.byId('install-helper-btn').disabled, true);
      shell.answer('is_wake_helper_installed', true);
      install.resolve('Wake Helper erfolgreich installiert.\n');
      await page.flush();
      assert.deepEqual(helperState(page), INSTALLED);
      assert.deepEqual(shell.names(), ['install_wake_helper', 'is_wake_helper_installed', 'update_wake_schedule']);
      assert.deepEqual(page.alerts, []);
      assert.equal(page.message(), null);
      assert.equal(page.byId('wake-helper-info').style.display, 'none', 'the next-wake line waits for a restart');
    } finally {
      page.close();
    }
  });

  await t.test('uninstall: busy, then not installed with the next-wake line hidden', async () => {
    const uninstall = deferred();
    const shell = createFakeShell({
      answers: {
        is_wake_helper_installed: true,
        get_wake_helper_status: { next_wake: '2026-03-10T06:45:00' },
        uninstall_wake_helper: () => uninstall.promise,
      },
    });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45' })] });
    try {
      await page.flush();
      assert.equal(page.byId('wake-helper-info').style.display, 'block');
      shell.clear();
      page.click('install-helper-btn');
      assert.equal(page.text('install-helper-btn'), 'Removing...');
      assert.equal(page.byId('install-helper-btn').disabled, true);
      uninstall.resolve('Wake Helper erfolgreich deinstalliert.');
      await page.flush();
      assert.deepEqual(helperState(page), NOT_INSTALLED);
      assert.equal(page.byId('wake-helper-info').style.display, 'none');
      assert.deepEqual(shell.names(), ['uninstall_wake_helper'], 'the schedule is left to the host');
    } finally {
      page.close();
    }
  });

  const failures = [
    { name: 'a cancelled install, helper absent', installed: false, command: 'install_wake_helper',
      error: 'Installation abgebrochen', after: false, state: NOT_INSTALLED },
    { name: 'a failed uninstall, helper still there', installed: true, command: 'uninstall_wake_helper',
      error: 'Entfernen fehlgeschlagen', after: true, state: INSTALLED },
    { name: 'a failed install whose status query fails too', installed: false, command: 'install_wake_helper',
      error: 'osascript: denied', after: rejectWith('launchctl failed'), state: NOT_INSTALLED },
  ];
  for (const c of failures) {
    await t.test(c.name, async () => {
      const shell = createFakeShell({
        answers: { is_wake_helper_installed: c.installed, [c.command]: rejectWith(c.error) },
      });
      const page = await openApp({ shell, alarms: [] });
      try {
        await page.flush();
        shell.answer('is_wake_helper_installed', c.after);
        shell.clear();
        page.click('install-helper-btn');
        await page.flush();
        assert.equal(page.message(), `Error: ${c.error}`);
        assert.deepEqual(page.alerts, []);
        assert.deepEqual(shell.names(), [c.command, 'is_wake_helper_installed']);
        assert.deepEqual(helperState(page), c.state);
        assert.equal(page.messages('Wake helper toggle error:', 'error').length, 1);
      } finally {
        page.close();
      }
    });
  }
});

test('the wake schedule names the next alarm by local date and time', async (t) => {
  const cases = [
    { name: 'weekday alarm seen on Friday morning', now: new Date(2026, 2, 13, 7, 0, 0),
      alarm: { time: '06:45', days: WEEKDAYS }, wake: '2026-03-16T06:45:00', offset: 3 },
    { name: 'later today', now: monday(6, 0, 0),
      alarm: { time: '06:45', days: WEEKDAYS }, wake: '2026-03-09T06:45:00', offset: 0 },
    { name: 'today only, in its own minute', now: monday(7, 30, 20),
      alarm: { time: '07:30', days: ['mo'] }, wake: '2026-03-16T07:30:00', offset: 7 },
    { name: 'today only, already passed', now: monday(8, 0, 0),
      alarm: { time: '07:00', days: ['mo'] }, wake: '2026-03-16T07:00:00', offset: 7 },
    { name: 'tomorrow across a month end', now: new Date(2026, 2, 31, 22, 0, 0),
      alarm: { time: '06:00', days: ['mi'] }, wake: '2026-04-01T06:00:00', offset: 1 },
    { name: 'tomorrow across a year end', now: new Date(2026, 11, 31, 10, 0, 0),
      alarm: { time: '09:05', days: ['fr'], label: 'Neujahr' }, wake: '2027-01-01T09:05:00', offset: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
      const page = await openApp({ now: c.now, shell, alarms: [alarmRecord(c.alarm)] });
      try {
        await page.flush();
        const sent = shell.callsOf('update_wake_schedule').map((call) => call.args);
        assert.ok(sent.length >= 1);
        for (const args of sent) {
          assert.deepEqual(args, { nextWake: c.wake, alarmTime: c.alarm.time, label: c.alarm.label || 'Alarm' });
        }
        const logged = page.messages('Wake schedule synced:')[0].args;
        assert.deepEqual(logged.slice(1), [c.wake, '(in', c.offset, 'days)']);
      } finally {
        page.close();
      }
    });
  }

  await t.test('no alarm due sends three nulls', async () => {
    const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
    const page = await openApp({ shell, alarms: [alarmRecord({ enabled: false })] });
    try {
      await page.flush();
      assert.deepEqual(shell.callsOf('update_wake_schedule')[0].args, { nextWake: null, alarmTime: null, label: null });
      assert.equal(page.messages('Wake schedule cleared - no active alarms').length >= 1, true);
    } finally {
      page.close();
    }
  });

  await t.test('nothing is sent while the helper is not installed', async () => {
    const shell = createFakeShell({ answers: { is_wake_helper_installed: false } });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45' })] });
    try {
      await page.flush();
      page.click(page.document.querySelector('#alarms-list .alarm-toggle'));
      await page.flush();
      assert.ok(shell.callsOf('is_wake_helper_installed').length >= 2);
      assert.equal(shell.callsOf('update_wake_schedule').length, 0);
    } finally {
      page.close();
    }
  });

  await t.test('a toggle and a snooze re-synchronise at once', async () => {
    const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
    const first = alarmRecord({ time: '07:00', label: 'First', days: ['mo'] });
    const second = alarmRecord({ time: '08:00', label: 'Second', days: ['mo'] });
    const page = await openApp({ now: monday(6, 59, 59), shell, alarms: [first, second] });
    try {
      await page.flush();
      page.clock.tick(1000);
      // The schedule named 07:00, which has now come: it moves on to 08:00.
      await page.flush();
      assert.deepEqual(shell.callsOf('update_wake_schedule').at(-1).args,
        { nextWake: '2026-03-09T08:00:00', alarmTime: '08:00', label: 'Second' });
      shell.clear();
      page.click('snooze-btn');
      await page.flush();
      // The snooze comes before the next alarm: the machine wakes for it.
      const snoozeWake = { nextWake: '2026-03-09T07:05:00', alarmTime: '07:05', label: 'First' };
      assert.deepEqual(shell.callsOf('update_wake_schedule').map((c) => c.args), [snoozeWake]);

      shell.clear();
      page.click(page.document.querySelector(`.alarm-toggle[data-alarm-id="${first.id}"]`));
      await page.flush();
      // Switched off, the alarm has no snooze either.
      assert.deepEqual(shell.callsOf('update_wake_schedule').map((c) => c.args),
        [{ nextWake: '2026-03-09T08:00:00', alarmTime: '08:00', label: 'Second' }]);
    } finally {
      page.close();
    }
  });

  await t.test('a failed update is logged, not retried', async () => {
    const shell = createFakeShell({
      answers: { is_wake_helper_installed: true, update_wake_schedule: rejectWith('Read-only file system') },
    });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45' })] });
    try {
      await page.flush();
      const errors = page.messages('Sync wake schedule error:', 'error');
      assert.equal(errors.length, shell.callsOf('update_wake_schedule').length);
      assert.equal(errors[0].args[1], 'Read-only file system');
      assert.deepEqual(helperState(page), INSTALLED);
    } finally {
      page.close();
    }
  });

  await t.test('a failed write is shown in the panel with what to do, until a write succeeds', async () => {
    let failing = true;
    const shell = createFakeShell({
      answers: {
        is_wake_helper_installed: true,
        update_wake_schedule: () => failing ? Promise.reject('Cannot write schedule: Operation not permitted')
          : Promise.resolve('Wake-Schedule aktualisiert: x'),
      },
    });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45' })] });
    try {
      await page.flush();
      const note = page.byId('wake-sync-error');
      assert.equal(note.style.display, 'block');
      assert.match(note.textContent, /could not be saved \(Cannot write schedule: Operation not permitted\)/);
      assert.match(note.textContent, /will not wake for your next alarm/);
      assert.match(note.textContent, /uninstall and install the helper again/);
      failing = false;
      page.window.syncWakeSchedule();
      await page.flush();
      assert.equal(note.style.display, 'none');
      assert.equal(note.textContent, '');
    } finally {
      page.close();
    }
  });

  await t.test('a failed helper check is not taken for a failed write', async () => {
    const shell = createFakeShell({ answers: { is_wake_helper_installed: rejectWith('no bridge answer') } });
    const page = await openApp({ shell, alarms: [alarmRecord({ time: '06:45' })] });
    try {
      await page.flush();
      assert.equal(page.byId('wake-sync-error').style.display, 'none');
    } finally {
      page.close();
    }
  });
});
