'use strict';
// The in-page message in headless Chromium at the window's size: no browser
// dialog opens, the message lies above the editor and below the ringing
// overlay, and an alarm due while it is open rings and can be stopped.
const test = require('node:test');
const assert = require('node:assert/strict');
const { FONT_HOSTS, useServerAndBrowser } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

// A page of its own browser context at the window's size, fonts refused.
// A test ends by closing the context and waiting for it: a close left
// running could still be at work when the browser itself closes.
async function openPage() {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  await context.route(FONT_HOSTS, (route) => route.abort());
  return context.newPage();
}

// The id of the element with an id that a person's click at the centre of
// `selector` would reach.
function hitAtCentreOf(page, selector) {
  return page.evaluate((sel) => {
    const box = document.querySelector(sel).getBoundingClientRect();
    let element = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    while (element && !element.id) element = element.parentElement;
    return element ? element.id : null;
  }, selector);
}

test('an open message neither blocks the page nor hides a ringing alarm', async () => {
  const page = await openPage();
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  // Monday 9 March 2026, 06:59:30 local time.
  await page.clock.install({ time: new Date(2026, 2, 9, 6, 59, 30) });
  await page.goto(shared.server.url);
  await page.evaluate(() => {
    localStorage.clear();
    AlarmManager.addAlarm({ time: '07:00', label: 'Work', days: ['mo'], repeatType: 'once' });
  });
  await page.reload();

  await page.click('#settings-btn');
  await page.click('#add-alarm-btn');
  for (const box of await page.$$('input[name="days"]:checked')) await box.evaluate((b) => { b.checked = false; });
  await page.click('#save-alarm');
  assert.equal(await page.textContent('#message-text'), 'Please select at least one day.');
  assert.ok(await page.isVisible('#message-ok'));
  assert.equal(await hitAtCentreOf(page, '#message-ok'), 'message-ok', 'the message lies above the editor');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'message-ok', 'Enter or Space closes it');

  await page.clock.runFor(40 * 1000);
  assert.ok(await page.isVisible('#alarm-notification'), 'the alarm rang while the message was open');
  assert.equal(await page.evaluate(() => AudioPlayer.isPlaying()), true);
  assert.equal(await hitAtCentreOf(page, '#dismiss-btn'), 'dismiss-btn', 'Stop lies above the message');
  // The ringing clock shakes, so it never holds still for a locator click:
  // press where Stop is now.
  const stop = await page.locator('#dismiss-btn').boundingBox();
  await page.mouse.click(stop.x + stop.width / 2, stop.y + stop.height / 2);
  assert.equal(await page.evaluate(() => AudioPlayer.isPlaying()), false);

  assert.ok(await page.isVisible('#message-text'), 'the message waits for the user');
  await page.click('#message-ok');
  assert.ok(!(await page.isVisible('#message-dialog')));
  assert.ok(await page.isVisible('#alarm-modal'), 'the editor is still open with its values');
  assert.deepEqual(dialogs, [], 'no browser dialog opened');
  await page.context().close();
});

test('the message box is dark with light text, like the editor', async () => {
  const page = await openPage();
  await page.goto(shared.server.url);
  await page.evaluate(() => showMessage('Error: Installation fehlgeschlagen'));
  const look = await page.evaluate(() => {
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      layer: style('#message-dialog').zIndex,
      box: style('.message-box').backgroundImage,
      text: style('#message-text').color,
      button: style('#message-ok').backgroundColor,
    };
  });
  assert.deepEqual(look, {
    layer: '1500',
    box: 'linear-gradient(rgb(45, 55, 72) 0%, rgb(26, 32, 44) 100%)',
    text: 'rgb(224, 224, 224)',
    button: 'rgb(33, 150, 243)',
  });
  await page.context().close();
});
