'use strict';
// The colon's blink as the running page shows it, in headless Debian Chromium
// under Playwright's paused clock: the page plays the stylesheet's blink itself, so
// no animation is left running on the idle face, and the dots still show the
// keyframes' values at every instant of the cycle.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, FONT_HOSTS, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

const STEP_MS = 2;
const CYCLE_MS = 1000;

// Phase of the cycle (0..1) to the opacity shown there: lit for the first
// half, 30 % from the middle of the keyframes' hundredth-long fall on, which
// is shorter than a frame of the display and so is shown as one step.
const FALL = 0.505;
const expectedAt = (phase) => (phase < FALL ? 1 : 0.3);

// A page of its own, in a context of its own, with its errors collected.
async function freshPage() {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  await context.route(FONT_HOSTS, (route) => route.abort());
  const page = await context.newPage();
  return { context, page, errors: collectErrors(page) };
}

test('the colon blinks by the keyframes with no animation running on the idle face', async () => {
  const { context, page, errors } = await freshPage();
  try {
    await page.clock.install({ time: new Date(2026, 2, 9, 10, 0, 0) });
    await page.goto(shared.server.url);
    await page.waitForFunction(() => document.getElementById('hour2').textContent === '0');
    // From here page time moves only when the test moves it.
    await page.clock.pauseAt(new Date(2026, 2, 9, 10, 0, 5));

    // Start-up transitions end on their own; an endless animation left
    // running keeps the engine repainting at the display's rate.
    const endless = await page.evaluate(() => document.getAnimations()
      .filter((animation) => animation.playState === 'running' && animation.effect.getTiming().iterations === Infinity)
      .map((animation) => animation.animationName));
    assert.deepEqual(endless, []);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.dot')).animationName), 'blink');

    // Three cycles sampled every 2 ms of page time; both dots always agree.
    const samples = [];
    for (let t = 0; t < 3 * CYCLE_MS; t += STEP_MS) {
      await page.clock.runFor(STEP_MS);
      const [a, b] = await page.evaluate(() =>
        Array.from(document.querySelectorAll('.dot'), (dot) => Number(getComputedStyle(dot).opacity)));
      assert.equal(a, b, `the two dots differ at ${t} ms`);
      samples.push({ t, value: a });
    }
    assert.deepEqual([...new Set(samples.map((s) => s.value))].sort(), [0.3, 1], 'lit and dimmed, nothing between');

    // The cycle starts where the colon comes back to full after being dimmed.
    const start = samples.findIndex((s, i) => i > 0 && s.value === 1 && samples[i - 1].value < 1);
    assert.ok(start > 0, 'the colon comes back to full');
    const origin = samples[start].t;
    let judged = 0;
    for (const { t, value } of samples.slice(start)) {
      const offset = (t - origin) % CYCLE_MS;
      // The origin is known to a sample and the page's timers to a
      // millisecond: samples that close to a change are not judged.
      if ([0, FALL * CYCLE_MS, CYCLE_MS].some((edge) => Math.abs(offset - edge) <= 2 * STEP_MS + 1)) continue;
      assert.equal(value, expectedAt(offset / CYCLE_MS), `opacity at ${offset} ms into the cycle`);
      judged += 1;
    }
    assert.ok(judged > 500, `only ${judged} samples judged`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('where the blink cannot be played by the page, the clock keeps its own second', async (t) => {
  const cases = [
    { name: 'a stylesheet the page may not edit', error: null, breakPage: () => {
      CSSStyleSheet.prototype.insertRule = () => { throw new DOMException('Cannot access rules', 'SecurityError'); };
    } },
    { name: 'keyframes that cannot be read', error: 'Colon blink failed:', breakPage: () => {
      KeyframeEffect.prototype.getKeyframes = () => { throw new Error('no keyframes'); };
    } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { context, page, errors } = await freshPage();
      try {
        await page.clock.install({ time: new Date(2026, 2, 9, 10, 0, 0) });
        await page.addInitScript(c.breakPage);
        await page.goto(shared.server.url);
        await page.waitForFunction(() => document.getElementById('hour2').textContent === '0');
        await page.clock.pauseAt(new Date(2026, 2, 9, 10, 0, 50));
        await page.clock.runFor(11 * CYCLE_MS);
        assert.equal(await page.evaluate(() => document.getElementById('min2').textContent), '1',
          'the minute turned within a second');
        assert.deepEqual(errors.map((error) => error.split(' ').slice(0, 3).join(' ')), c.error ? [c.error] : []);
      } finally {
        await context.close();
      }
    });
  }
});

test('where the page may not edit its stylesheet, the engine keeps the blink and the page still starts', async () => {
  const { context, page, errors } = await freshPage();
  try {
    // What a sheet from another origin does when its rules are touched.
    await page.addInitScript(() => {
      CSSStyleSheet.prototype.insertRule = () => { throw new DOMException('Cannot access rules', 'SecurityError'); };
    });
    const initialised = page.waitForEvent('console', (message) => message.text() === 'Solvane - Initialized');
    await page.goto(shared.server.url);
    await initialised;
    const blink = await page.evaluate(() => document.getAnimations()
      .filter((animation) => animation.animationName === 'blink').map((animation) => animation.playState));
    assert.deepEqual(blink, ['running', 'running']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the colon\'s cycle beats the clock: the idle face wakes twice a second and the minute still turns', async () => {
  const { context, page, errors } = await freshPage();
  try {
    await page.clock.install({ time: new Date(2026, 2, 9, 10, 0, 0) });
    // After the clock's own script: counts the page's timer callbacks.
    await page.addInitScript(() => {
      window.__timersFired = 0;
      for (const name of ['setTimeout', 'setInterval']) {
        const original = window[name];
        window[name] = (callback, ...rest) => original((...args) => {
          window.__timersFired += 1;
          return callback(...args);
        }, ...rest);
      }
    });
    await page.goto(shared.server.url);
    await page.waitForFunction(() => document.getElementById('hour2').textContent === '0');
    await page.clock.pauseAt(new Date(2026, 2, 9, 10, 0, 50));

    const before = await page.evaluate(() => window.__timersFired);
    await page.clock.runFor(9 * CYCLE_MS);
    assert.equal(await page.evaluate(() => window.__timersFired) - before, 18, 'two timers a cycle, the clock\'s included');
    assert.equal(await page.evaluate(() => document.getElementById('min2').textContent), '0');
    await page.clock.runFor(2 * CYCLE_MS);
    assert.equal(await page.evaluate(() => document.getElementById('min2').textContent), '1', 'the minute turned within a second');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
