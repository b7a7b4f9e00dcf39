'use strict';
// The editor opens at its top in a window too low for the whole form, even
// after the last edit left it scrolled down.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage } = require('./support/serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('./support/chromium.js');

test('the editor opens scrolled to its title, for a new and for an edited alarm', async () => {
  const server = await servePage();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-editor-'));
  const context = await chromium.launchPersistentContext(profile, { ...CHROMIUM, viewport: { width: 700, height: 420 } });
  try {
    await context.route(FONT_HOSTS, (route) => route.abort());
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => { localStorage.clear(); AlarmManager.addAlarm({ time: '06:30', days: ['mo'] }); });
    await page.reload();
    const scrolledAway = () => page.evaluate(() => {
      const content = document.querySelector('.modal-content');
      content.scrollTop = content.scrollHeight;
      const moved = content.scrollTop;
      document.getElementById('close-modal').click();
      return moved;
    });
    const top = () => page.evaluate(() => document.querySelector('.modal-content').scrollTop);

    await page.click('#settings-btn');
    await page.click('#add-alarm-btn');
    assert.ok(await scrolledAway() > 0, 'the form is taller than this window');
    await page.click('#add-alarm-btn');
    assert.equal(await top(), 0);
    assert.ok(await scrolledAway() > 0);
    await page.click('#alarms-list .alarm-info');
    assert.equal(await top(), 0);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
