'use strict';
// Long labels in the real page in headless Chromium: the status line, the
// list and the ringing overlay end them in an ellipsis, and every control
// stays inside the 700 x 650 window.
const test = require('node:test');
const assert = require('node:assert/strict');
const { FONT_HOSTS, useServerAndBrowser } = require('./support/chromium.js');
const { screenshot } = require('./support/style-page.js');

const WINDOW = { width: 700, height: 650 };
const shared = useServerAndBrowser(test);

function alarm(label) {
  return {
    id: 'alarm-1-long', time: '07:00', label, enabled: true, repeatType: 'recurring',
    days: ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'], sound: 'gentle-rise',
    volume: { start: 0.1, end: 1, duration: 30 }, fadeEnabled: true,
    snooze: { enabled: true, duration: 5 }, createdAt: '2026-01-01T08:00:00.000Z',
  };
}

async function open(label) {
  const context = await shared.browser.newContext({ viewport: WINDOW });
  await context.route(FONT_HOSTS, (route) => route.abort());
  await context.addInitScript((alarms) => localStorage.setItem('wecker-app-wecker-app-alarms', alarms),
    JSON.stringify([alarm(label)]));
  const page = await context.newPage();
  // Paused, so a slow machine does not reach the alarm before the test does.
  await page.clock.install({ time: new Date(2026, 2, 9, 6, 58, 50) });
  await page.clock.pauseAt(new Date(2026, 2, 9, 6, 59, 50));
  await page.goto(shared.server.url);
  return { page, context };
}

const box = (page, selector) => page.locator(selector).first().boundingBox();

function inside(inner, outer, what) {
  assert.ok(inner, `${what} is laid out`);
  assert.ok(inner.x >= outer.x - 0.5 && inner.x + inner.width <= outer.x + outer.width + 0.5 &&
    inner.y >= outer.y - 0.5 && inner.y + inner.height <= outer.y + outer.height + 0.5,
  `${what} ${JSON.stringify(inner)} inside ${JSON.stringify(outer)}`);
}

const ellipsised = (page, selector) => page.locator(selector).first().evaluate((el) => {
  const style = getComputedStyle(el);
  return style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth;
});

const LABELS = [
  ['one 48-character word', 'W'.repeat(48)],
  ['200 characters without a space', 'Wakeupnow'.repeat(22) + 'xx'],
  ['200 characters of words', 'wake up '.repeat(25)],
];

for (const [name, label] of LABELS) {
  test(`a label of ${name} leaves every control in the window`, async () => {
    const { page, context } = await open(label);
    try {
      const windowBox = { x: 0, y: 0, ...WINDOW };
      // The status line names the labelled alarm and gives way to the buttons.
      const line = await box(page, '#next-alarm-text');
      for (const id of ['#time-format-btn', '#settings-btn', '#quit-btn']) {
        const control = await box(page, id);
        inside(control, windowBox, id);
        assert.ok(line.x + line.width <= control.x, `status line ends before ${id}`);
      }
      assert.ok(await ellipsised(page, '#next-alarm-text'));

      await page.click('#settings-btn');
      const panel = await box(page, '.settings-panel');
      inside(await box(page, '.alarm-item .toggle-switch'), panel, 'the row switch');
      inside(await box(page, '#add-alarm-btn'), panel, 'Add Alarm');
      assert.ok(await ellipsised(page, '.alarm-details'));
      await screenshot(page, `long-label-${label.length}-panel`);
      await page.click('#settings-btn');

      await page.clock.runFor(15 * 1000); // 07:00:05, ringing
      assert.equal(await page.locator('#alarm-notification').isVisible(), true);
      for (const id of ['#snooze-btn', '#dismiss-btn']) inside(await box(page, id), windowBox, id);
      assert.ok(await ellipsised(page, '#alarm-display-label'));
      await screenshot(page, `long-label-${label.length}-ringing`);
    } finally {
      await context.close();
    }
  });
}

test('storage that refuses writes: the notice covers the title and the face keeps its size', async () => {
  const plain = await open('Work');
  const faceBefore = await box(plain.page, '.alarm-clock');
  assert.equal(await plain.page.locator('#storage-notice').isVisible(), false);
  await plain.context.close();

  const context = await shared.browser.newContext({ viewport: WINDOW });
  try {
    await context.route(FONT_HOSTS, (route) => route.abort());
    await context.addInitScript((alarms) => {
      localStorage.setItem('wecker-app-wecker-app-alarms', alarms);
      Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    }, JSON.stringify([alarm('Work')]));
    const page = await context.newPage();
    await page.clock.install({ time: new Date(2026, 2, 9, 6, 58, 50) });
    await page.clock.pauseAt(new Date(2026, 2, 9, 6, 59, 50));
    await page.goto(shared.server.url);
    assert.equal(await page.locator('#storage-notice').isVisible(), true);
    assert.equal(await page.locator('#next-alarm-text').textContent(), 'Work, 07:00');
    inside(await box(page, '#storage-notice'), await box(page, '.title-bar'), 'the notice');
    assert.deepEqual(await box(page, '.alarm-clock'), faceBefore);
    await screenshot(page, 'storage-read-only');
  } finally {
    await context.close();
  }
});
