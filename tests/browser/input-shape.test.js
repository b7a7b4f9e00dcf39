'use strict';
// The window-shape watcher (shell/gtk/injected/input-shape.js) on the real
// page in headless Debian Chromium, with a stand-in for the program's message
// handler: each message makes the program take a picture of the page, so it
// must come when the page's outline changes (a panel opens, an alarm starts
// or stops ringing) and never while the clock merely runs, blinks or shakes.
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, collectErrors } = require('./support/chromium.js');

const WATCHER = fs.readFileSync(path.join(__dirname, '../../shell/gtk/injected/input-shape.js'), 'utf8');
const shared = useServerAndBrowser(test);

function standInHost() {
  window.__shapeRequests = 0;
  window.webkit = { messageHandlers: { __shell_shape: { postMessage() { window.__shapeRequests += 1; } } } };
}

const requests = (page) => page.evaluate(() => window.__shapeRequests);
// Real time for transitions and the watcher's short wait to pass.
const settle = (page) => page.waitForTimeout(600);

test('the shape is taken again when the outline changes, and never while the clock only runs', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  const page = await context.newPage();
  const errors = collectErrors(page);
  try {
    await page.clock.install({ time: new Date(2026, 2, 9, 7, 29, 0) });
    await page.addInitScript(standInHost);
    await page.addInitScript({ content: WATCHER });
    await page.goto(shared.server.url);
    await settle(page);
    assert.ok(await requests(page) >= 1, 'the page, once loaded, is pictured');

    const steps = [
      ['a minute of the clock running and the colon blinking', async () => page.clock.runFor(60000), false],
      ['the panel opening', async () => page.click('#settings-btn'), true],
      ['the panel open, another minute', async () => page.clock.runFor(60000), false],
      ['the panel closing', async () => page.click('#settings-btn'), true],
      ['an alarm starting to ring', async () => page.evaluate(() => Ringing.ring({
        id: 'shape-1', time: '07:30', label: 'Shape', enabled: true, repeatType: 'recurring',
        days: ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'], snooze: { enabled: true, duration: 5 }, fadeEnabled: false,
      }, null)), true],
      ['ten seconds of the ringing clock shaking', async () => { await page.clock.runFor(10000); await page.waitForTimeout(1500); }, false],
      ['the ringing stopped', async () => page.click('#dismiss-btn'), true],
    ];
    for (const [what, act, expected] of steps) {
      const before = await requests(page);
      await act();
      await settle(page);
      const sent = (await requests(page)) - before;
      if (expected) assert.ok(sent >= 1, `${what}: the shape is taken again`);
      else assert.equal(sent, 0, `${what}: no picture is asked for`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
