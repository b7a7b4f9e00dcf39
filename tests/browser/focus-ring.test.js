'use strict';
// The keyboard focus is seen on every kind of control, by day and with the
// clock dimmed for the night: the pixels the ring changes stand at least 3:1
// against what they showed before, measured on screenshots of real Chromium.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

// WCAG relative luminance and contrast of two [r, g, b] colours.
function luminance([r, g, b]) {
  const linear = (c) => { const v = c / 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

// The RGB pixels of a PNG, decoded by the browser itself.
function pixels(scratch, png) {
  return scratch.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data);
  }, png.toString('base64'));
}

// The ring goes round the control, or round the visible track or tile of an
// invisible checkbox: the picture is taken of that box and 6 px about it, and
// only the pixels outside the box count, so that a field's own focus look
// (its border, a highlighted part) does not stand in for the ring.
const MARGIN = 6;
const RING_BOX = `(element) => {
  const box = element.closest('.toggle-switch, .weekday-checkbox') || element;
  box.scrollIntoView({ block: 'center' });
  const r = box.getBoundingClientRect();
  return { x: r.x - ${MARGIN}, y: r.y - ${MARGIN}, width: r.width + ${2 * MARGIN}, height: r.height + ${2 * MARGIN} };
}`;

// Waits, in the page, for the CSS transitions under way to end (the night
// dimming easing over a second, a control's look changing with the focus),
// then for two frames, so that the next screenshot shows where they ended.
// A transition that a newer one replaces is cancelled: the loop then waits
// for the newer one. Only running transitions count: the endless animations
// (the colon's blink, which the page steps itself, and the ringing shake and
// pulse, which the overlay step holds still) never end and are not waited on.
function settle(page) {
  return page.evaluate(async () => {
    const running = () => document.getAnimations()
      .filter((animation) => animation instanceof CSSTransition && animation.playState === 'running');
    for (let under = running(); under.length > 0; under = running()) {
      await Promise.all(under.map((animation) => animation.finished.catch(() => {})));
    }
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  });
}

// The median contrast of the pixels that took the ring, against what they were.
async function ringContrast(page, scratch, selector, inset) {
  const clip = await page.$eval(selector, new Function(`return ${RING_BOX}`)());
  const width = Math.round(clip.width);
  const height = Math.round(clip.height);
  const outsideBox = (index) => {
    const x = (index / 4) % width;
    const y = Math.floor(index / 4 / width);
    return x < MARGIN || y < MARGIN || x >= width - MARGIN || y >= height - MARGIN;
  };
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await settle(page);
  const before = await pixels(scratch, await page.screenshot({ clip }));
  await page.keyboard.press('Shift');
  await page.focus(selector);
  assert.equal(await page.$eval(selector, (element) => element.matches(':focus-visible')), true, selector);
  await settle(page);
  const after = await pixels(scratch, await page.screenshot({ clip }));
  const ratios = [];
  for (let i = 0; i < after.length; i += 4) {
    const a = [before[i], before[i + 1], before[i + 2]];
    const b = [after[i], after[i + 1], after[i + 2]];
    if ((inset || outsideBox(i)) && Math.max(...a.map((v, k) => Math.abs(v - b[k]))) > 40) ratios.push(contrast(a, b));
  }
  assert.ok(ratios.length >= 20, `${selector}: a ring of ${ratios.length} pixels`);
  ratios.sort((p, q) => p - q);
  return ratios[Math.floor(ratios.length / 2)];
}

const CONTROLS = {
  face: ['#time-format-btn', '#settings-btn', '#quit-btn'],
  panel: ['#add-alarm-btn', '.alarm-info', '.alarm-toggle', '#sleep-mode-toggle', '#install-helper-btn'],
  editor: ['#close-modal', '#alarm-time', 'inset .repeat-type-btn[data-type="once"]',
    'inset .repeat-type-btn[data-type="recurring"]', 'input[name="days"][value="mo"]',
    'input[name="days"][value="so"]', '#preview-sound', '#snooze-duration', '#save-alarm'],
  overlay: ['#snooze-btn', '#dismiss-btn'],
};

for (const night of [false, true]) {
  test(`every control shows its focus at 3:1 or more (${night ? 'dimmed for the night' : 'by day'})`, async (t) => {
    const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
    t.after(() => context.close());
    const page = await context.newPage();
    const scratch = await context.newPage();
    // The page opened last is the one in front; one behind it draws a few
    // frames a second, and each screenshot and transition waits for them.
    await page.bringToFront();
    const errors = collectErrors(page);
    await page.goto(shared.server.url);
    await page.evaluate(() => {
      localStorage.clear();
      AlarmManager.addAlarm({ time: '06:30', label: 'Early', days: ['mo'] });
    });
    await page.reload();
    if (night) await page.evaluate(() => { sleepModeSettings.brightness = 20; activateSleepMode(); });
    const measure = async (group) => {
      // "inset": a control whose ring lies inside its box, which has no focus look of its own.
      for (const entry of CONTROLS[group]) {
        const selector = entry.replace(/^inset /, '');
        const ratio = await ringContrast(page, scratch, selector, entry !== selector);
        assert.ok(ratio >= 3, `${group} ${selector}: ${ratio.toFixed(2)}:1`);
      }
    };
    await t.test('face', () => measure('face'));
    await t.test('panel', async () => { await page.click('#settings-btn'); await measure('panel'); });
    await t.test('editor', async () => { await page.click('.alarm-info'); await measure('editor'); });
    await t.test('overlay', async () => {
      await page.evaluate(() => Ringing.ring(AlarmManager.getAlarms()[0], null));
      // Held still: the shake would move the pixels under the ring.
      await page.evaluate(() => document.getAnimations().forEach((animation) => animation.pause()));
      await measure('overlay');
    });
    assert.deepEqual(errors, []);
  });
}
