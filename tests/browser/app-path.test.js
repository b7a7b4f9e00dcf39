'use strict';
// A person's path through the page in headless Debian Chromium, served under
// the app's content policy, with time under Playwright's clock: adding an
// alarm, ringing, snooze, stop, the 12-hour display across a reload, sleep
// dimming and the settings panel's outside-click rule.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage } = require('./support/serve-page.js');
const { CHROMIUM, FONT_HOSTS, collectErrors } = require('./support/chromium.js');

const MINUTE = 60 * 1000;

let server;
let profile;
let context;

test.before(async () => {
  server = await servePage();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-app-'));
  context = await chromium.launchPersistentContext(profile, { ...CHROMIUM, viewport: { width: 700, height: 650 } });
  await context.route(FONT_HOSTS, (route) => route.abort());
});

test.after(async () => {
  if (context) await context.close();
  if (server) await server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// A fresh page at a given local time, with its storage emptied first and
// page errors collected.
async function openAt(time) {
  const page = await context.newPage();
  const errors = collectErrors(page);
  await page.clock.install({ time });
  await page.goto(server.url);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => document.getElementById('hour1').textContent !== '0' ||
    document.getElementById('min2').textContent !== '0');
  return { page, errors };
}

const face = (page) => page.evaluate(() =>
  ['hour1', 'hour2', 'min1', 'min2'].map((id) => document.getElementById(id).textContent).join(''));
const playing = (page) => page.evaluate(() => AudioPlayer.isPlaying());
const panelVisible = (page) => page.locator('.settings-panel').isVisible();
// CSS transitions run on real time, outside the installed clock: jump the
// finite ones to their end before reading a computed style.
const finishTransitions = (page) => page.evaluate(() => {
  for (const animation of document.getAnimations()) {
    if (animation.effect && animation.effect.getTiming().iterations !== Infinity) animation.finish();
  }
});

test('add a once alarm, let it ring, snooze, ring again, stop, and it is gone', async () => {
  const { page, errors } = await openAt(new Date(2026, 2, 9, 6, 58, 30)); // a Monday
  try {
    assert.equal(await face(page), '0658');

    await page.click('#settings-btn');
    await page.click('#add-alarm-btn');
    assert.equal(await page.locator('#modal-title').textContent(), 'New Alarm');
    await page.fill('#alarm-time', '06:59');
    await page.fill('#alarm-label', 'Wake <b>up</b>');
    await page.click('.repeat-type-btn[data-type="once"]');
    await page.click('#save-alarm');
    assert.equal(await page.locator('#alarm-modal').isVisible(), false);

    const row = page.locator('#alarms-list .alarm-item');
    assert.equal(await row.count(), 1);
    assert.equal(await row.locator('.alarm-details').textContent(), 'Wake <b>up</b>');
    assert.equal(await row.locator('.badge-once').textContent(), 'Once');
    assert.equal(await page.locator('#next-alarm-text').textContent(), 'Wake <b>up</b>, 06:59');

    await page.click('.wood-frame.left');
    assert.equal(await panelVisible(page), false);

    await page.clock.runFor(40 * 1000); // 06:59:10
    assert.equal(await page.locator('#alarm-notification').isVisible(), true);
    assert.equal(await page.locator('#alarm-display-time').textContent(), '06:59');
    assert.equal(await page.locator('#alarm-display-label').textContent(), 'Wake <b>up</b>');
    assert.equal(await playing(page), true);

    await page.click('#snooze-btn', { force: true });
    assert.equal(await page.locator('#alarm-notification').isVisible(), false);
    assert.equal(await playing(page), false);
    assert.equal(await page.locator('#next-alarm-text').textContent(), 'Snooze: 9 min');

    await page.clock.runFor(9 * MINUTE - 2000);
    assert.equal(await page.locator('#alarm-notification').isVisible(), false);
    await page.clock.runFor(2000);
    assert.equal(await page.locator('#alarm-notification').isVisible(), true);
    assert.equal(await playing(page), true);

    await page.click('#dismiss-btn', { force: true });
    assert.equal(await page.locator('#alarm-notification').isVisible(), false);
    assert.equal(await playing(page), false);
    assert.equal(await page.locator('#next-alarm-text').textContent(), 'No alarm set');
    await page.click('#settings-btn');
    assert.equal(await page.locator('#alarms-list .alarm-item').count(), 0);
    assert.equal(await page.locator('#alarms-list .empty-state').textContent(), 'No alarms set');
    assert.equal(await page.evaluate(() => localStorage.getItem('wecker-app-wecker-app-alarms')), '[]');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the 12-hour display survives a reload', async () => {
  const { page, errors } = await openAt(new Date(2026, 2, 9, 15, 4, 0));
  try {
    assert.equal(await face(page), '1504');
    assert.equal(await page.locator('.ampm-indicator').isVisible(), false);
    await page.click('#time-format-btn');
    const twelveHour = async () => {
      assert.equal(await page.locator('#format-label').textContent(), '12H');
      assert.equal(await face(page), '0304');
      assert.equal(await page.locator('.ampm-indicator').isVisible(), true);
      assert.deepEqual(await page.evaluate(() => [
        document.getElementById('am-indicator').classList.contains('active'),
        document.getElementById('pm-indicator').classList.contains('active'),
      ]), [false, true]);
    };
    await twelveHour();
    await page.reload();
    await page.waitForFunction(() => document.getElementById('hour2').textContent === '3');
    await twelveHour();
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('sleep mode dims the clock inside its window and lifts at its end', async () => {
  const { page, errors } = await openAt(new Date(2026, 2, 9, 22, 30, 0));
  const filter = async () => {
    await finishTransitions(page);
    return page.evaluate(() => getComputedStyle(document.querySelector('.alarm-clock')).filter);
  };
  const dimmed = () => page.evaluate(() => document.body.classList.contains('sleep-mode-active'));
  try {
    assert.equal(await dimmed(), false);
    await page.click('#settings-btn');
    await page.locator('.sleep-mode-header .toggle-switch').click();
    assert.equal(await dimmed(), true);
    assert.match(await filter(), /brightness\(0\.2\)/);
    assert.equal(await page.locator('#sleep-mode-options').isVisible(), true);

    await page.locator('#sleep-brightness').fill('50');
    assert.equal(await page.locator('#brightness-value').textContent(), '50%');
    assert.match(await filter(), /brightness\(0\.5\)/);

    await page.clock.fastForward('07:30:00'); // 06:00 next morning
    await page.clock.runFor(MINUTE);
    assert.equal(await dimmed(), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the settings panel closes on a click outside it, not inside it', async () => {
  const { page, errors } = await openAt(new Date(2026, 2, 9, 12, 0, 0));
  try {
    await page.click('#settings-btn');
    assert.equal(await panelVisible(page), true);
    await page.click('.settings-header h3');
    assert.equal(await panelVisible(page), true);
    await page.click('.wood-frame.right');
    assert.equal(await panelVisible(page), false);

    // With the editor open, clicks go to the editor; its backdrop closes both.
    await page.click('#settings-btn');
    await page.click('#add-alarm-btn');
    await page.click('#alarm-label');
    assert.equal(await panelVisible(page), true);
    const box = await page.locator('#alarm-modal').boundingBox();
    const dialog = await page.locator('#alarm-modal .modal-content').boundingBox();
    assert.ok(dialog.x - box.x > 4, 'the backdrop shows beside the dialog');
    await page.mouse.click(box.x + 2, box.y + box.height / 2);
    assert.equal(await page.locator('#alarm-modal').isVisible(), false);
    assert.equal(await panelVisible(page), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
