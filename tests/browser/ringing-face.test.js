'use strict';
// While an alarm rings, the face behind the ringing clock is clipped to what
// the shaking clock never covers: in headless Debian Chromium, the window
// looks the same with and without that clip at every held frame of the shake
// and the pulse, the clip does hide the face's digits under the clock, and it
// goes when the ringing ends.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, FONT_HOSTS, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

// The largest difference of any colour channel between two PNG pictures of
// the same size, decoded by the browser in a blank page.
async function largestDifference(scratch, first, second) {
  return scratch.evaluate(async ([a, b]) => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    };
    const [x, y] = await Promise.all([pixels(a), pixels(b)]);
    if (x.length !== y.length) return Infinity;
    let largest = 0;
    for (let i = 0; i < x.length; i += 1) largest = Math.max(largest, Math.abs(x[i] - y[i]));
    return largest;
  }, [first.toString('base64'), second.toString('base64')]);
}

const ALARM = { id: 'ring-1', time: '07:30', label: 'Wake', enabled: true, repeatType: 'once', days: [],
  snooze: { enabled: true, duration: 5 }, fadeEnabled: false };

// Window sizes: the app's, and a narrow one where the face takes its smaller layout.
for (const viewport of [{ width: 700, height: 650 }, { width: 480, height: 600 }]) {
  test(`${viewport.width} x ${viewport.height}: the clipped face looks the same behind the shaking clock`, async () => {
    // It starts ringing in another window size: the clip follows the change.
    const context = await shared.browser.newContext({ viewport: { width: 820, height: 720 } });
    await context.route(FONT_HOSTS, (route) => route.abort());
    const page = await context.newPage();
    const scratch = await context.newPage();
    // In front: a page behind the one opened last draws a few frames a
    // second, and each screenshot waits for one.
    await page.bringToFront();
    const errors = collectErrors(page);
    try {
      await page.clock.install({ time: new Date(2026, 2, 9, 7, 29, 50) });
      await page.goto(shared.server.url);
      await page.waitForFunction(() => document.getElementById('min2').textContent === '9');
      await page.clock.pauseAt(new Date(2026, 2, 9, 7, 29, 55));
      await page.evaluate((alarm) => Ringing.ring(alarm, null), ALARM);
      const first = await page.$eval('.app-container > .alarm-clock', (el) => el.style.clipPath);
      await page.setViewportSize(viewport);
      await page.screenshot();

      const face = '.app-container > .alarm-clock';
      const clip = await page.$eval(face, (el) => el.style.clipPath);
      assert.match(clip, /^polygon\(evenodd, /, 'the face is clipped while it rings');
      assert.notEqual(clip, first, 'the clip follows the window size');
      // The page's own clips, on the face and within it, taken off and put
      // back, so that the window can be drawn without them.
      await page.evaluate(() => {
        window.takeClips = () => [...document.querySelectorAll('.app-container > .alarm-clock, .app-container > .alarm-clock *')]
          .filter((el) => el.style.clipPath)
          .map((el) => {
            const value = el.style.clipPath;
            el.style.clipPath = '';
            return [el, value];
          });
        window.putClips = (saved) => { for (const [el, value] of saved) el.style.clipPath = value; };
      });
      const cuts = await page.$$eval('.app-container .digit', (digits) => digits.map((el) => el.style.clipPath));
      if (viewport.width === 700) {
        // In the app's window every digit's glow lies within the hole's sides.
        for (const cut of cuts) assert.match(cut, /^inset\(/, 'each digit is cut at the top of the hole');
      }

      // The clip takes away the lower half of the face's digits, which lies
      // under the ringing clock.
      const hidden = await page.evaluate((selector) => {
        const el = document.querySelector(selector);
        const box = el.getBoundingClientRect();
        const digit = document.getElementById('min1').getBoundingClientRect();
        const x = digit.left + digit.width / 2;
        const y = digit.bottom - 2;
        // Without the overlay on top, what is painted at that point?
        const overlay = document.getElementById('alarm-notification');
        overlay.style.visibility = 'hidden';
        const clipped = document.elementFromPoint(x, y);
        const saved = takeClips();
        const whole = document.elementFromPoint(x, y);
        putClips(saved);
        overlay.style.visibility = '';
        const name = (hit) => (hit ? hit.id || hit.tagName : null);
        return { inFace: y < box.bottom, clipped: name(clipped), whole: name(whole) };
      }, face);
      assert.ok(hidden.inFace, 'the point is on the face');
      assert.equal(hidden.whole, 'min1', 'unclipped, the digit is painted there');
      assert.notEqual(hidden.clipped, 'min1', 'clipped, the digit is not');

      // Shake (0.5 s) and pulse (1 s) are held for an eighth of a second at a
      // time: every held frame, and between them.
      for (let t = 0; t < 1000; t += 62.5) {
        await page.evaluate((at) => {
          for (const animation of document.getAnimations()) {
            animation.pause();
            animation.currentTime = at;
          }
        }, t);
        const withClip = await page.screenshot();
        await page.evaluate(() => { window.savedClips = takeClips(); });
        const without = await page.screenshot();
        await page.evaluate(() => putClips(window.savedClips));
        // A clipped element is drawn on a layer of its own, which may round
        // its glows one level differently; nothing more may change.
        const difference = await largestDifference(scratch, withClip, without);
        assert.ok(difference <= 1, `the window differs by ${difference} levels with the clip at ${t} ms of the shake`);
      }

      await page.evaluate(() => Ringing.stop());
      assert.equal(await page.$eval(face, (el) => el.style.clipPath), '', 'the whole face again after Stop');
      assert.deepEqual(await page.$$eval('.app-container .digit', (digits) => digits.map((el) => el.style.clipPath)),
        ['', '', '', ''], 'the whole digits again after Stop');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}
