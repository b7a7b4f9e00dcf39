'use strict';
// Display settings on the real page in jsdom: time format, the settings
// panel's click rules, sleep mode, window dragging and Quit.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday } = require('./support/app-page');
const { createFakeShell, rejectWith } = require('./support/fake-shell');

const panelOf = (page) => page.document.querySelector('.settings-panel');
const dimmed = (page) => page.document.body.classList.contains('sleep-mode-active');
const brightnessProperty = (page) => page.document.documentElement.style.getPropertyValue('--sleep-brightness');

function sleepItem(fields) {
  return JSON.stringify(Object.assign(
    { enabled: true, brightness: 20, autoStartTime: '22:00', autoEndTime: '06:00', isActive: false }, fields));
}

function pageErrors(page) {
  return page.logs.filter((entry) => entry.level === 'jsdomError');
}

test('the time format comes from its stored item and the button flips it', async (t) => {
  const cases = [
    { stored: undefined, label: '24H', twelve: false },
    { stored: 'true', label: '24H', twelve: false },
    { stored: 'false', label: '12H', twelve: true },
    { stored: 'yes', label: '12H', twelve: true },
  ];
  for (const c of cases) {
    await t.test(`stored ${c.stored}`, async () => {
      const storage = c.stored === undefined ? {} : { use24HourFormat: c.stored };
      const page = await openApp({ now: monday(15, 4, 0), storage });
      try {
        assert.equal(page.text('format-label'), c.label);
        assert.equal(page.hasClass('time-format-btn', 'active-12h'), c.twelve);
        assert.equal(page.text('hour1') + page.text('hour2'), c.twelve ? '03' : '15');

        page.click('settings-btn');
        page.click('time-format-btn');
        assert.equal(page.text('format-label'), c.twelve ? '24H' : '12H');
        assert.equal(page.hasClass('time-format-btn', 'active-12h'), !c.twelve);
        assert.equal(page.text('hour1') + page.text('hour2'), c.twelve ? '15' : '03', 'redrawn at once');
        assert.equal(page.window.localStorage.getItem('use24HourFormat'), c.twelve ? 'true' : 'false');
        assert.ok(panelOf(page).classList.contains('visible'), 'the format click does not close the panel');
      } finally {
        page.close();
      }
    });
  }

  await t.test('flipping the format inside an alarm minute does not ring it twice', async () => {
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarmRecord({ time: '07:00' })] });
    try {
      page.clock.tick(1000);
      page.click('dismiss-btn');
      page.click('time-format-btn');
      assert.ok(page.hasClass('alarm-notification', 'hidden'));
      assert.equal(page.tones.length, 1);
    } finally {
      page.close();
    }
  });
});

test('the settings panel opens by its button and closes by a click outside it', async (t) => {
  const cases = [
    { name: 'the side frame', target: (p) => p.document.querySelector('.wood-frame.left'), open: false },
    { name: 'the clock body', target: (p) => p.byId('clock-body'), open: false },
    { name: 'inside the panel', target: (p) => p.document.querySelector('.sleep-mode-section h4'), open: true },
    { name: 'the gear drawing', target: (p) => p.document.querySelector('#settings-btn path'), open: false },
    { name: 'the format button (stopped)', target: (p) => p.byId('format-label'), open: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openApp({});
      try {
        assert.ok(!panelOf(page).classList.contains('visible'));
        page.click('settings-btn');
        assert.ok(panelOf(page).classList.contains('visible'));
        page.click(c.target(page));
        assert.equal(panelOf(page).classList.contains('visible'), c.open);
      } finally {
        page.close();
      }
    });
  }

  await t.test('clicks are ignored while the editor is open; Stop and Snooze reach the rule', async () => {
    const page = await openApp({ now: monday(6, 59, 59), alarms: [alarmRecord({ time: '07:00' })] });
    try {
      page.click('settings-btn');
      page.click('add-alarm-btn');
      page.click(page.document.querySelector('.wood-frame.left'));
      assert.ok(panelOf(page).classList.contains('visible'));
      page.click('close-modal');
      page.clock.tick(1000);
      page.click('dismiss-btn');
      assert.ok(!panelOf(page).classList.contains('visible'));
    } finally {
      page.close();
    }
  });
});

test('sleep mode dims the clock inside its window only', async (t) => {
  const cases = [
    { start: '22:00', end: '06:00', at: [22, 0], dim: true },
    { start: '22:00', end: '06:00', at: [5, 59], dim: true },
    { start: '22:00', end: '06:00', at: [0, 0], dim: true },
    { start: '22:00', end: '06:00', at: [6, 0], dim: false },
    { start: '22:00', end: '06:00', at: [21, 59], dim: false },
    { start: '13:00', end: '14:00', at: [13, 0], dim: true },
    { start: '13:00', end: '14:00', at: [14, 0], dim: false },
    { start: '13:00', end: '14:00', at: [12, 59], dim: false },
    { start: '08:00', end: '08:00', at: [8, 0], dim: false },
    { start: '', end: '06:00', at: [3, 0], dim: false },
    { start: '22:00', end: '', at: [23, 0], dim: false },
  ];
  for (const c of cases) {
    await t.test(`${c.start || 'empty'} to ${c.end || 'empty'} at ${c.at.join(':')}`, async () => {
      const page = await openApp({
        now: monday(c.at[0], c.at[1], 5),
        storage: { sleepModeSettings: sleepItem({ autoStartTime: c.start, autoEndTime: c.end, brightness: 35, isActive: true }) },
      });
      try {
        assert.equal(dimmed(page), c.dim);
        assert.equal(page.evaluate('sleepModeSettings.isActive'), c.dim);
        if (c.dim) assert.equal(brightnessProperty(page), '0.35');
      } finally {
        page.close();
      }
    });
  }

  await t.test('the minute check dims and undims as the window edges pass', async () => {
    const page = await openApp({ now: monday(21, 59, 30), storage: { sleepModeSettings: sleepItem({}) } });
    try {
      assert.ok(!dimmed(page));
      page.clock.tick(60000);
      assert.ok(dimmed(page));
      page.clock.setSystemTime(new Date(2026, 2, 10, 6, 0, 10));
      page.clock.tick(60000);
      assert.ok(!dimmed(page));
      assert.equal(page.messages('Sleep Mode activated - Brightness:').length, 1);
      assert.equal(page.messages('Sleep Mode deactivated').length, 1);
    } finally {
      page.close();
    }
  });
});

test('the sleep-mode controls apply, preview and store at once', async (t) => {
  await t.test('switching on inside the window dims, switching off undims', async () => {
    const page = await openApp({ now: monday(23, 0, 0) });
    try {
      assert.ok(!page.hasClass('sleep-mode-options', 'visible'));
      page.change('sleep-mode-toggle', true);
      assert.ok(dimmed(page));
      assert.ok(page.hasClass('sleep-mode-options', 'visible'));
      assert.equal(brightnessProperty(page), '0.2');
      assert.equal(JSON.parse(page.window.localStorage.getItem('sleepModeSettings')).enabled, true);
      page.change('sleep-mode-toggle', false);
      assert.ok(!dimmed(page));
      assert.ok(!page.hasClass('sleep-mode-options', 'visible'));
      page.clock.tick(3 * 60000);
      assert.equal(page.messages('Sleep Mode deactivated').length, 1, 'once, not at every minute check after');
    } finally {
      page.close();
    }
  });

  await t.test('the brightness slider previews live only while dimmed', async () => {
    const page = await openApp({ now: monday(12, 0, 0), storage: { sleepModeSettings: sleepItem({}) } });
    try {
      page.change('sleep-brightness', '60');
      assert.equal(page.text('brightness-value'), '60%');
      assert.equal(brightnessProperty(page), '', 'not dimmed: nothing applied');
      page.change('sleep-auto-start', '11:30'); // the window now holds 12:00
      assert.ok(dimmed(page));
      assert.equal(brightnessProperty(page), '0.6');
      page.byId('sleep-brightness').value = '8';
      page.byId('sleep-brightness').dispatchEvent(new page.window.Event('input'));
      assert.equal(brightnessProperty(page), '0.08');
      assert.equal(JSON.parse(page.window.localStorage.getItem('sleepModeSettings')).brightness, 60,
        'moving the slider alone saves nothing');
      page.change('sleep-auto-end', '11:45');
      assert.ok(!dimmed(page));
      const stored = JSON.parse(page.window.localStorage.getItem('sleepModeSettings'));
      assert.equal(stored.autoStartTime, '11:30');
      assert.equal(stored.autoEndTime, '11:45');
    } finally {
      page.close();
    }
  });

  await t.test('a stored record fills the controls and a restart inside the window dims', async () => {
    const page = await openApp({
      now: monday(23, 30, 0),
      storage: { sleepModeSettings: sleepItem({ brightness: 45, autoStartTime: '23:00', autoEndTime: '07:00' }) },
    });
    try {
      assert.equal(page.byId('sleep-mode-toggle').checked, true);
      assert.equal(page.byId('sleep-brightness').value, '45');
      assert.equal(page.text('brightness-value'), '45%');
      assert.equal(page.byId('sleep-auto-start').value, '23:00');
      assert.equal(page.byId('sleep-auto-end').value, '07:00');
      assert.ok(page.hasClass('sleep-mode-options', 'visible'));
      assert.ok(dimmed(page));
      assert.equal(brightnessProperty(page), '0.45');
    } finally {
      page.close();
    }
  });
});

test('damaged settings and failing storage never break the page', async (t) => {
  const records = [
    { name: 'not JSON', item: '{enabled: true', expect: { enabled: false, brightness: 20 } },
    { name: 'a JSON array', item: '[1,2]', expect: { enabled: false, brightness: 20 } },
    { name: 'null', item: 'null', expect: { enabled: false, brightness: 20 } },
    { name: 'fields missing', item: '{"enabled":true}', expect: { enabled: true, brightness: 20, autoStartTime: '22:00' } },
    { name: 'brightness out of range', item: '{"enabled":true,"brightness":500}', expect: { brightness: 100 } },
  ];
  for (const c of records) {
    await t.test(`sleep-mode record: ${c.name}`, async () => {
      const page = await openApp({ now: monday(23, 0, 0), storage: { sleepModeSettings: c.item } });
      try {
        assert.deepEqual(pageErrors(page), []);
        assert.equal(page.messages('Solvane - Initialized').length, 1);
        const settings = JSON.parse(page.evaluate('JSON.stringify(sleepModeSettings)'));
        for (const [field, value] of Object.entries(c.expect)) assert.equal(settings[field], value, field);
        assert.equal(page.text('brightness-value'), `${settings.brightness}%`);
      } finally {
        page.close();
      }
    });
  }

  await t.test('every settings write failing', async () => {
    const page = await openApp({
      now: monday(23, 0, 0),
      beforeScripts(window) {
        window.Storage.prototype.setItem = function () {
          throw new window.DOMException('full', 'QuotaExceededError');
        };
      },
    });
    try {
      page.click('time-format-btn');
      page.change('sleep-mode-toggle', true);
      page.change('prevent-sleep-toggle', true);
      page.click('add-alarm-btn');
      page.click('save-alarm');
      assert.deepEqual(pageErrors(page), []);
      assert.equal(page.text('format-label'), '12H');
      assert.ok(dimmed(page));
      assert.equal(page.text('power-status'), '✓ Schlafmodus wird verhindert');
      assert.equal(page.document.querySelectorAll('#alarms-list .alarm-item').length, 1, 'kept in memory');
    } finally {
      page.close();
    }
  });
});

test('dragging the face moves the window only with the primary button and off the buttons', async (t) => {
  const cases = [
    { name: 'primary button on the face', target: (p) => p.byId('clock-body'), buttons: 1, drags: true },
    { name: 'primary button on a digit', target: (p) => p.byId('min1'), buttons: 1, drags: true },
    { name: 'right button', target: (p) => p.byId('clock-body'), buttons: 2, drags: false },
    { name: 'two buttons', target: (p) => p.byId('clock-body'), buttons: 3, drags: false },
    { name: 'on the settings button drawing', target: (p) => p.document.querySelector('#settings-btn svg'), buttons: 1, drags: false },
    { name: 'on the ringing overlay', target: (p) => p.document.querySelector('#alarm-notification .clock-body'), buttons: 1, drags: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = createFakeShell();
      const page = await openApp({ shell });
      try {
        c.target(page).dispatchEvent(new page.window.MouseEvent('mousedown', { bubbles: true, buttons: c.buttons }));
        await page.flush();
        assert.equal(shell.windowCalls.includes('startDragging'), c.drags);
      } finally {
        page.close();
      }
    });
  }

  await t.test('a refused drag is logged', async () => {
    const shell = createFakeShell({ windowAnswers: { startDragging: rejectWith('no pointer grab') } });
    const page = await openApp({ shell });
    try {
      page.byId('clock-body').dispatchEvent(new page.window.MouseEvent('mousedown', { bubbles: true, buttons: 1 }));
      await page.flush();
      const logged = page.messages('Dragging not available:');
      assert.equal(logged.length, 1);
      assert.equal(logged[0].args[1], 'no pointer grab');
    } finally {
      page.close();
    }
  });
});

test('Quit closes the window through the bridge, or the page without it', async (t) => {
  await t.test('with the bridge', async () => {
    const shell = createFakeShell();
    const page = await openApp({ shell });
    try {
      page.click('quit-btn');
      await page.flush();
      assert.deepEqual(shell.windowCalls, ['getCurrentWindow', 'close']);
    } finally {
      page.close();
    }
  });
  await t.test('a failed close is logged', async () => {
    const shell = createFakeShell({ windowAnswers: { close: rejectWith('busy') } });
    const page = await openApp({ shell });
    try {
      page.click('quit-btn');
      await page.flush();
      assert.equal(page.messages('Could not close app:', 'error').length, 1);
    } finally {
      page.close();
    }
  });
  await t.test('without the bridge', async () => {
    let closes = 0;
    let realClose;
    const page = await openApp({
      beforeScripts(window) {
        realClose = window.close.bind(window);
        window.close = () => { closes += 1; };
      },
    });
    try {
      page.click('quit-btn');
      await page.flush();
      assert.equal(closes, 1);
    } finally {
      page.window.close = realClose;
      page.close();
    }
  });
});
