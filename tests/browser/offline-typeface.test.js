'use strict';
// The page asks nobody but its own server for anything, through start-up,
// the panel, the editor and a ringing alarm, and still shows the clock in its
// own typeface, both weights, loaded from its own folder.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

test('no request leaves the page\'s origin, and Orbitron comes from it', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  const page = await context.newPage();
  const errors = collectErrors(page);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  try {
    await page.goto(shared.server.url);
    await page.evaluate(() => {
      localStorage.clear();
      AlarmManager.addAlarm({ time: '06:30', label: 'Early', days: ['mo'] });
    });
    await page.reload();
    await page.click('#settings-btn');
    await page.click('#alarms-list .alarm-info');
    await page.evaluate(() => Ringing.ring(AlarmManager.getAlarms()[0], null));
    const faces = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].map((face) => [face.family.replace(/"/g, ''), face.weight, face.status]);
    });
    assert.deepEqual(faces.sort(), [['Orbitron', '400', 'loaded'], ['Orbitron', '700', 'loaded']]);
    // Drawn in it: a digit in the face is as wide as the typeface makes it,
    // not as the fallback would.
    const widths = await page.evaluate(() => {
      const context2d = document.createElement('canvas').getContext('2d');
      const measure = (family) => { context2d.font = `700 130px ${family}`; return context2d.measureText('0').width; };
      return { orbitron: measure('Orbitron'), fallback: measure('monospace') };
    });
    assert.notEqual(Math.round(widths.orbitron), Math.round(widths.fallback));

    // Each load of the page (it is loaded twice) asks for what it draws.
    const fontRequests = new Set(requests.filter((url) => url.endsWith('.woff2')).map((url) => new URL(url).pathname));
    assert.deepEqual([...fontRequests].sort(),
      ['/fonts/orbitron-latin-400-normal.woff2', '/fonts/orbitron-latin-700-normal.woff2']);
    const outside = requests.filter((url) => !url.startsWith(shared.server.url));
    assert.deepEqual(outside, []);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
