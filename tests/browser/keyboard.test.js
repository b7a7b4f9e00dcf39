'use strict';
// The page by keyboard alone, in headless Chromium: where Tab goes in the
// face and panel, the editor and the ringing overlay (the two keep it inside
// while open and hand it back after), rows opened with Enter and Space, an
// alarm deleted from its editor, and Escape closing the topmost layer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

const ALARM = { time: '06:30', label: 'Early', days: ['mo', 'fr'] };

// The page with one alarm, its clock held on a Monday morning.
async function openPage(t, alarms = [ALARM]) {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = collectErrors(page);
  await page.clock.install({ time: new Date(2026, 2, 9, 5, 0, 0) });
  await page.goto(shared.server.url);
  await page.evaluate((list) => {
    localStorage.clear();
    for (const alarm of list) AlarmManager.addAlarm(alarm);
  }, alarms);
  await page.reload();
  return { page, errors };
}

// What has the focus, in a word: its id, else its accessible label, else its text.
const focused = (page) => page.evaluate(() => {
  const element = document.activeElement;
  if (!element || element === document.body) return 'body';
  return element.id || element.getAttribute('aria-label') || element.textContent.trim();
});

// Presses the key `count` times and lists where the focus went, one entry per
// control (a time field's hour and minute parts count as one stop).
async function walk(page, key, count) {
  const stops = [await focused(page)];
  for (let i = 0; i < count; i += 1) {
    await page.keyboard.press(key);
    const now = await focused(page);
    if (stops[stops.length - 1] !== now) stops.push(now);
  }
  return stops.slice(1);
}

const EDITOR_CYCLE = ['alarm-label', 'Recurring', 'Once', 'Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday',
  'Friday', 'Saturday', 'alarm-sound', 'preview-sound', 'volume-slider', 'fade-enabled', 'snooze-enabled',
  'snooze-duration', 'delete-alarm', 'save-alarm', 'close-modal', 'alarm-time'];

test('Tab order: face, panel, editor and overlay', async (t) => {
  const { page, errors } = await openPage(t);
  const cases = [
    {
      name: 'face, then the open panel',
      setup: async () => { await page.click('#settings-btn'); await page.focus('#time-format-btn'); },
      first: 'time-format-btn', key: 'Tab', count: 8,
      expect: ['settings-btn', 'quit-btn', 'add-alarm-btn', 'Edit alarm 06:30 Early, Monday Friday',
        'Alarm 06:30 Early', 'sleep-mode-toggle', 'prevent-sleep-toggle', 'install-helper-btn'],
    },
    {
      // Opened from its row: the focus starts in the time field and goes round.
      name: 'editor, forwards',
      setup: async () => { await page.focus('.alarm-info'); await page.keyboard.press('Enter'); },
      first: 'alarm-time', key: 'Tab', count: 2 * EDITOR_CYCLE.length + 6,
      expect: [...EDITOR_CYCLE, ...EDITOR_CYCLE],
    },
    {
      name: 'editor, backwards',
      setup: () => page.focus('#alarm-time'),
      first: 'alarm-time', key: 'Shift+Tab', count: EDITOR_CYCLE.length + 4,
      expect: [...EDITOR_CYCLE].reverse().slice(1).concat(['alarm-time', 'close-modal']),
    },
    {
      name: 'ringing overlay over the editor',
      setup: () => page.evaluate(() => Ringing.ring(AlarmManager.getAlarms()[0], null)),
      first: 'alarm-notification', key: 'Tab', count: 5,
      expect: ['snooze-btn', 'dismiss-btn', 'snooze-btn', 'dismiss-btn', 'snooze-btn'],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await c.setup();
      if (c.first) assert.equal(await focused(page), c.first);
      const stops = await walk(page, c.key, c.count);
      assert.deepEqual(stops.slice(0, c.expect.length), c.expect);
    });
  }
  assert.deepEqual(errors, []);
});

test('Escape closes the topmost layer and the focus goes back where it was', async (t) => {
  const { page, errors } = await openPage(t);
  const shown = () => page.evaluate(() => ({
    overlay: !document.getElementById('alarm-notification').classList.contains('hidden'),
    editor: !document.getElementById('alarm-modal').classList.contains('hidden'),
    panel: document.querySelector('.settings-panel').classList.contains('visible'),
    expanded: document.getElementById('settings-btn').getAttribute('aria-expanded'),
  }));
  await page.focus('#settings-btn');
  await page.keyboard.press('Enter');
  assert.deepEqual(await shown(), { overlay: false, editor: false, panel: true, expanded: 'true' });
  await page.focus('.alarm-info');
  await page.keyboard.press(' ');
  assert.equal(await focused(page), 'alarm-time');
  await page.focus('#alarm-label');
  await page.evaluate(() => Ringing.ring(AlarmManager.getAlarms()[0], null));
  assert.deepEqual(await shown(), { overlay: true, editor: true, panel: true, expanded: 'true' });
  assert.equal(await focused(page), 'alarm-notification');

  // Escape stops the ringing; the editor stays, with its field focused again.
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(), { overlay: false, editor: true, panel: true, expanded: 'true' });
  assert.equal(await focused(page), 'alarm-label');
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(), { overlay: false, editor: false, panel: true, expanded: 'true' });
  assert.equal(await focused(page), 'Edit alarm 06:30 Early, Monday Friday');
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(), { overlay: false, editor: false, panel: false, expanded: 'false' });
  assert.equal(await focused(page), 'settings-btn');
  assert.deepEqual(errors, []);
});

test('a row opens with Enter or Space; Delete in the editor deletes by keyboard', async (t) => {
  const { page, errors } = await openPage(t, [ALARM, { time: '07:15', label: 'Late', days: ['sa'], repeatType: 'once' }]);
  await page.click('#settings-btn');
  const title = () => page.$eval('#modal-title', (element) => element.textContent);
  for (const key of ['Enter', ' ']) {
    await page.focus('.alarm-item:nth-child(2) .alarm-info');
    await page.keyboard.press(key);
    assert.equal(await title(), 'Edit Alarm');
    assert.equal(await page.inputValue('#alarm-label'), 'Late');
    await page.keyboard.press('Escape');
  }
  await page.focus('.alarm-item:nth-child(2) .alarm-info');
  await page.keyboard.press('Enter');
  await page.focus('#delete-alarm');
  await page.keyboard.press('Enter');
  const left = await page.evaluate(() => AlarmManager.getAlarms().map((alarm) => alarm.label));
  assert.deepEqual(left, ['Early']);
  // Its row is gone: the focus lands on the panel's Add button.
  assert.equal(await focused(page), 'add-alarm-btn');

  // A switch toggles by Space without opening the editor, and keeps the
  // focus through the list's rebuilding.
  await page.focus('.alarm-toggle');
  await page.keyboard.press(' ');
  assert.deepEqual(await page.evaluate(() => AlarmManager.getAlarms().map((alarm) => alarm.enabled)), [false]);
  assert.equal(await focused(page), 'Alarm 06:30 Early');
  assert.equal(await page.$eval('#alarm-modal', (element) => element.classList.contains('hidden')), true);
  assert.deepEqual(errors, []);
});
