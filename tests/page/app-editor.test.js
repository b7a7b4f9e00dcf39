'use strict';
// The alarm list and the alarm editor on the real page in jsdom.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday } = require('./support/app-page');
const { createFakeShell } = require('./support/fake-shell');

function rows(page) {
  return [...page.document.querySelectorAll('#alarms-list .alarm-item')];
}

function setDays(page, codes) {
  for (const box of page.document.querySelectorAll('#alarm-form input[name="days"]')) {
    box.checked = codes.includes(box.value);
  }
}

function checkedDays(page) {
  return [...page.document.querySelectorAll('#alarm-form input[name="days"]')]
    .filter((box) => box.checked).map((box) => box.value);
}

test('list rows show each alarm as plain text', async (t) => {
  await t.test('a disabled once alarm for Monday and Thursday', async () => {
    const gym = alarmRecord({ time: '18:30', label: 'Gym', enabled: false, repeatType: 'once', days: ['mo', 'do'] });
    const page = await openApp({ alarms: [gym] });
    try {
      const [row] = rows(page);
      assert.deepEqual([...row.classList], ['alarm-item', 'disabled']);
      assert.equal(row.getAttribute('data-id'), gym.id);
      assert.equal(row.querySelector('.alarm-info').getAttribute('data-alarm-id'), gym.id);
      assert.equal(row.querySelector('.alarm-time-display').firstChild.textContent, '18:30');
      assert.equal(row.querySelector('.alarm-time-display .badge-once').textContent, 'Once');
      assert.equal(row.querySelector('.alarm-details').textContent, 'Gym');
      const letters = [...row.querySelectorAll('.alarm-days-mini span')];
      assert.deepEqual(letters.map((s) => s.textContent), ['S', 'M', 'T', 'W', 'T', 'F', 'S']);
      assert.deepEqual(letters.map((s) => s.classList.contains('active')),
        [false, true, false, false, true, false, false]);
      const toggle = row.querySelector('label.toggle-switch input.alarm-toggle');
      assert.equal(toggle.checked, false);
      assert.ok(row.querySelector('label.toggle-switch span.toggle-slider'));
    } finally {
      page.close();
    }
  });

  await t.test('rows follow time order; an unlabelled recurring alarm reads "Alarm" with no badge', async () => {
    const page = await openApp({ alarms: [alarmRecord({ time: '09:00' }), alarmRecord({ time: '06:15' })] });
    try {
      assert.deepEqual(rows(page).map((r) => r.querySelector('.alarm-time-display').textContent), ['06:15', '09:00']);
      assert.equal(rows(page)[0].querySelector('.alarm-details').textContent, 'Alarm');
      assert.equal(rows(page)[0].querySelector('.badge-once'), null);
    } finally {
      page.close();
    }
  });

  await t.test('a label holding markup is shown as text everywhere', async () => {
    const label = '<img src=x onerror="window.__pwned=1"><b>Wake</b>';
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarmRecord({ time: '07:00', label })] });
    try {
      page.clock.tick(1000);
      assert.equal(rows(page)[0].querySelector('.alarm-details').textContent, label);
      assert.equal(page.text('alarm-display-label'), label);
      for (const id of ['alarms-list', 'alarm-notification', 'next-alarm-text']) {
        assert.equal(page.byId(id).querySelector('img, b'), null, id);
      }
      page.click('dismiss-btn');
      assert.equal(page.text('next-alarm-text'), `${label}, 07:00`);
      assert.equal(page.window.__pwned, undefined);
    } finally {
      page.close();
    }
  });

  await t.test('an empty list shows one empty-state block', async () => {
    const page = await openApp({ alarms: [] });
    try {
      const list = page.byId('alarms-list');
      assert.equal(list.children.length, 1);
      assert.equal(list.firstElementChild.className, 'empty-state');
      assert.equal(list.firstElementChild.querySelector('p').textContent, 'No alarms set');
    } finally {
      page.close();
    }
  });
});

test('a row switch turns the alarm on or off without opening the editor', async (t) => {
  const ways = {
    'the checkbox': (row) => row.querySelector('input.alarm-toggle'),
    'the slider beside it': (row) => row.querySelector('.toggle-slider'),
  };
  for (const [name, target] of Object.entries(ways)) {
    await t.test(name, async () => {
      const alarm = alarmRecord({ time: '07:00' });
      const page = await openApp({ alarms: [alarm] });
      try {
        page.click('settings-btn');
        target(rows(page)[0]).click();
        assert.equal(page.storedAlarms()[0].enabled, false);
        assert.ok(page.storedAlarms()[0].updatedAt);
        assert.ok(rows(page)[0].classList.contains('disabled'));
        assert.ok(page.hasClass('alarm-modal', 'hidden'));
        assert.equal(page.text('next-alarm-text'), 'No alarm set');
        assert.ok(page.document.querySelector('.settings-panel').classList.contains('visible'));
        target(rows(page)[0]).click();
        assert.equal(page.storedAlarms()[0].enabled, true);
      } finally {
        page.close();
      }
    });
  }
});

test('a new alarm saved unchanged gets the editor defaults', async () => {
  const page = await openApp({ alarms: [] });
  try {
    page.click('add-alarm-btn');
    assert.ok(!page.hasClass('alarm-modal', 'hidden'));
    assert.equal(page.text('modal-title'), 'New Alarm');
    assert.ok(page.hasClass('delete-alarm', 'hidden'));
    assert.deepEqual(checkedDays(page), ['mo', 'di', 'mi', 'do', 'fr']);
    page.click('save-alarm');
    assert.ok(page.hasClass('alarm-modal', 'hidden'));
    const [stored] = page.storedAlarms();
    assert.equal(stored.time, '07:00');
    assert.equal(stored.label, '');
    assert.deepEqual(stored.days, ['mo', 'di', 'mi', 'do', 'fr']);
    assert.equal(stored.sound, 'gentle-rise');
    assert.deepEqual(stored.volume, { start: 0.1, end: 0.7, duration: 30 });
    assert.equal(stored.fadeEnabled, true);
    assert.deepEqual(stored.snooze, { enabled: true, duration: 9 });
    assert.equal(stored.repeatType, 'recurring');
    assert.equal(stored.enabled, true);
    assert.equal(rows(page).length, 1);
    assert.equal(page.text('next-alarm-text'), 'Today, 07:00');
  } finally {
    page.close();
  }
});

test('saving reads the form into the record', async (t) => {
  const cases = [
    { name: 'fade off', form: { 'fade-enabled': false, 'volume-slider': '40' },
      expect: { volume: { start: 0.4, end: 0.4, duration: 0 }, fadeEnabled: false } },
    { name: 'fade on, tone and label', form: { 'volume-slider': '85', 'alarm-sound': 'harp', 'alarm-label': 'Run' },
      expect: { volume: { start: 0.1, end: 0.85, duration: 30 }, sound: 'harp', label: 'Run' } },
    { name: 'snooze off', form: { 'snooze-enabled': false }, expect: { snooze: { enabled: false, duration: 9 } } },
    { name: 'snooze length 0 held at 1', form: { 'snooze-duration': '0' }, expect: { snooze: { enabled: true, duration: 1 } } },
    { name: 'negative snooze held at 1', form: { 'snooze-duration': '-4' }, expect: { snooze: { enabled: true, duration: 1 } } },
    { name: 'snooze 45 held at 30', form: { 'snooze-duration': '45' }, expect: { snooze: { enabled: true, duration: 30 } } },
    { name: 'empty snooze field', form: { 'snooze-duration': '' }, expect: { snooze: { enabled: true, duration: 9 } } },
    { name: 'emptied time on a new alarm', form: { 'alarm-time': '' }, expect: { time: '07:00' } },
    { name: 'weekend only, 23:15', form: { 'alarm-time': '23:15' }, days: ['so', 'sa'],
      expect: { time: '23:15', days: ['so', 'sa'] } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openApp({ alarms: [] });
      try {
        page.click('add-alarm-btn');
        for (const [id, value] of Object.entries(c.form)) {
          if (typeof value === 'boolean') page.byId(id).checked = value;
          else page.byId(id).value = value;
        }
        if (c.days) setDays(page, c.days);
        page.click('save-alarm');
        const [stored] = page.storedAlarms();
        for (const [field, value] of Object.entries(c.expect)) assert.deepEqual(stored[field], value, field);
      } finally {
        page.close();
      }
    });
  }

  await t.test('the type buttons choose a once alarm', async () => {
    const page = await openApp({ alarms: [] });
    try {
      page.click('add-alarm-btn');
      const once = page.document.querySelector('.repeat-type-btn[data-type="once"]');
      const recurring = page.document.querySelector('.repeat-type-btn[data-type="recurring"]');
      page.click(once);
      assert.ok(once.classList.contains('active'));
      assert.ok(!recurring.classList.contains('active'));
      assert.equal(page.byId('alarm-repeat-type').value, 'once');
      assert.deepEqual(checkedDays(page), ['mo', 'di', 'mi', 'do', 'fr'], 'days are kept');
      assert.ok(!page.hasClass('alarm-modal', 'hidden'), 'a type button does not submit');
      page.click('save-alarm');
      assert.equal(page.storedAlarms()[0].repeatType, 'once');
      assert.equal(rows(page)[0].querySelector('.badge-once').textContent, 'Once');
    } finally {
      page.close();
    }
  });

  await t.test('no day ticked: one message, nothing stored, the editor stays open', async () => {
    const page = await openApp({ alarms: [] });
    try {
      page.click('add-alarm-btn');
      page.byId('alarm-label').value = 'Kept';
      setDays(page, []);
      page.click('save-alarm');
      assert.equal(page.message(), 'Please select at least one day.');
      assert.deepEqual(page.alerts, [], 'shown in the page, not with the blocking alert()');
      assert.deepEqual(page.storedAlarms(), []);
      assert.ok(!page.hasClass('alarm-modal', 'hidden'));
      assert.equal(page.byId('alarm-label').value, 'Kept');
    } finally {
      page.close();
    }
  });
});

test('editing fills the form from the record and saves over it', async (t) => {
  await t.test('fields of an older record', async () => {
    const old = { id: 'alarm-old', time: '05:45', label: 'Early', enabled: false, repeatType: '',
      days: ['di', 'sa'], volume: 0.4, sound: '' };
    const page = await openApp({ alarms: [old] });
    try {
      page.click(rows(page)[0].querySelector('.alarm-details'));
      assert.ok(!page.hasClass('alarm-modal', 'hidden'));
      assert.equal(page.text('modal-title'), 'Edit Alarm');
      assert.ok(!page.hasClass('delete-alarm', 'hidden'));
      const value = (id) => page.byId(id).value;
      assert.deepEqual(
        ['alarm-id', 'alarm-time', 'alarm-label', 'alarm-sound', 'volume-slider', 'snooze-duration', 'alarm-repeat-type'].map(value),
        ['alarm-old', '05:45', 'Early', 'gentle-rise', '40', '9', 'recurring']);
      assert.equal(page.byId('fade-enabled').checked, true);
      assert.equal(page.byId('snooze-enabled').checked, true);
      assert.deepEqual(checkedDays(page), ['di', 'sa']);

      page.click('save-alarm');
      const [stored] = page.storedAlarms();
      assert.equal(stored.id, 'alarm-old');
      assert.equal(stored.enabled, true, 'saving switches a disabled alarm on');
      assert.deepEqual(stored.volume, { start: 0.1, end: 0.4, duration: 30 });
      assert.equal(stored.repeatType, 'recurring');
      assert.ok(stored.updatedAt);
    } finally {
      page.close();
    }
  });

  await t.test('an emptied time field keeps the time the alarm had', async () => {
    const page = await openApp({ alarms: [alarmRecord({ time: '06:20', label: 'Keep' })] });
    try {
      page.click(rows(page)[0].querySelector('.alarm-info'));
      page.byId('alarm-time').value = '';
      page.byId('alarm-label').value = 'Changed';
      page.click('save-alarm');
      const [stored] = page.storedAlarms();
      assert.equal(stored.time, '06:20');
      assert.equal(stored.label, 'Changed');
    } finally {
      page.close();
    }
  });

  await t.test('an alarm deleted while its editor was open is not revived', async () => {
    const alarm = alarmRecord({ time: '07:00', repeatType: 'once' });
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarm] });
    try {
      page.click(rows(page)[0].querySelector('.alarm-info'));
      page.clock.tick(1000);
      page.click('dismiss-btn'); // the once alarm is gone
      page.click('save-alarm');
      assert.deepEqual(page.storedAlarms(), []);
      assert.ok(page.hasClass('alarm-modal', 'hidden'));
      assert.ok(page.document.querySelector('#alarms-list .empty-state'));
    } finally {
      page.close();
    }
  });

  await t.test('an unknown id opens nothing', async () => {
    const page = await openApp({ alarms: [] });
    try {
      page.evaluate('editAlarm("alarm-none")');
      assert.ok(page.hasClass('alarm-modal', 'hidden'));
      assert.equal(page.evaluate('editingAlarmId'), null);
    } finally {
      page.close();
    }
  });
});

test('Delete removes the alarm at once and clears the wake schedule', async () => {
  const shell = createFakeShell({ answers: { is_wake_helper_installed: true } });
  const page = await openApp({ alarms: [alarmRecord({ time: '07:00' })], shell });
  try {
    await page.flush();
    page.click(rows(page)[0].querySelector('.alarm-info'));
    shell.clear();
    page.click('delete-alarm');
    await page.flush();
    assert.deepEqual(page.storedAlarms(), []);
    assert.deepEqual(page.alerts, []);
    assert.ok(page.hasClass('alarm-modal', 'hidden'));
    assert.equal(page.evaluate('editingAlarmId'), null);
    assert.ok(page.document.querySelector('#alarms-list .empty-state'));
    assert.equal(page.text('next-alarm-text'), 'No alarm set');
    assert.deepEqual(shell.callsOf('update_wake_schedule').map((c) => c.args),
      [{ nextWake: null, alarmTime: null, label: null }]);
  } finally {
    page.close();
  }
});

test('the editor closes by ×, backdrop and Escape, and not by clicks inside it', async (t) => {
  const panel = (page) => page.document.querySelector('.settings-panel');
  const cases = [
    { name: '×', act: (page) => page.click('close-modal'), closed: true, panelOpen: true },
    { name: 'backdrop', act: (page) => page.click('alarm-modal'), closed: true, panelOpen: false },
    { name: 'Escape', act: (page) => page.key('Escape'), closed: true, panelOpen: true },
    { name: 'inside the dialog', act: (page) => page.click(page.document.querySelector('.modal-content')), closed: false, panelOpen: true },
    { name: 'a day checkbox', act: (page) => page.click(page.document.querySelector('.weekday-checkbox span')), closed: false, panelOpen: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openApp({ alarms: [] });
      try {
        page.click('settings-btn');
        page.click('add-alarm-btn');
        c.act(page);
        assert.equal(page.hasClass('alarm-modal', 'hidden'), c.closed);
        assert.equal(panel(page).classList.contains('visible'), c.panelOpen);
        assert.deepEqual(page.storedAlarms(), []);
      } finally {
        page.close();
      }
    });
  }
});

test('the preview button plays the selected tone', async () => {
  const page = await openApp({ alarms: [] });
  try {
    page.click('add-alarm-btn');
    page.byId('alarm-sound').value = 'classic-alarm';
    page.click('preview-sound');
    assert.equal(page.playing(), true);
    // The sample's notes are booked on the audio clock at once, 250 ms apart,
    // the first once the new sound output has started.
    assert.deepEqual(page.audio.notes().map((n) => [n.frequency, n.start]), [[660, 0.2], [880, 0.45]]);
    assert.ok(!page.hasClass('alarm-modal', 'hidden'));
    assert.deepEqual(page.storedAlarms(), []);
  } finally {
    page.close();
  }
});

test('four digits typed into the time field in a row are that time', async (t) => {
  // Each step is a key pressed in the field, or a pause of that many ms.
  const cases = [
    { keys: ['0', '6', '3', '0'], expected: '06:30' },
    { keys: ['2', '1', '4', '5'], expected: '21:45' },
    { keys: ['2', '4', '6', '0'], expected: '07:00', why: 'no such time: the field keeps what it had' },
    { keys: ['0', '6', 3000, '3', '0'], expected: '07:00', why: 'a pause starts over' },
    { keys: ['0', '6', 'ArrowRight', '3', '0'], expected: '07:00', why: 'hour and minutes typed apart are the field\'s' },
  ];
  for (const c of cases) {
    await t.test(`${c.keys.join(' ')} -> ${c.expected}${c.why ? ` (${c.why})` : ''}`, async () => {
      const page = await openApp();
      try {
        page.click('add-alarm-btn');
        const input = page.byId('alarm-time');
        input.dispatchEvent(new page.window.FocusEvent('focus'));
        for (const key of c.keys) {
          if (typeof key === 'number') {
            page.clock.tick(key);
            continue;
          }
          input.dispatchEvent(new page.window.KeyboardEvent('keydown', { key, bubbles: true }));
          page.clock.tick(100);
        }
        assert.equal(input.value, c.expected);
        page.click('save-alarm');
        assert.deepEqual(page.storedAlarms().map((a) => a.time), [c.expected]);
      } finally {
        page.close();
      }
    });
  }
});
