'use strict';
// The window's stale-pixel watcher (shell/gtk/injected/fresh-paint.js) in
// headless Debian Chromium, on page time the test moves. The program answers
// each of its "beat" requests with a one pixel shorter view, which reaches
// the page as a resize; here a stand-in for the program's message handler
// answers the same way a few milliseconds later. The watcher must play an
// animation whose keyframes hold their values itself: paused by the engine,
// one keyframe further at each resize, with the beats on the grid of all the
// held animations' keyframes; a free-running movement gets a beat a second,
// and what does not move gets none.
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { chromium } = require('playwright-core');
const { CHROMIUM } = require('./support/chromium.js');

const WATCHER = fs.readFileSync(path.join(__dirname, '../../shell/gtk/injected/fresh-paint.js'), 'utf8');
// The program's answer to a beat takes the way to the window and back.
const ANSWER_MS = 4;

// Held keyframes: the value at each offset stays until the next one.
const held = (name, property, values) => `@keyframes ${name} {\n${values.map((value, i) =>
  `  ${(100 * i) / values.length}% { ${property}: ${value}; animation-timing-function: step-end; }`).join('\n')}
  100% { ${property}: ${values[0]}; }\n}`;

const PAGE = `<!doctype html><html><head><style>
${held('shake', 'transform', ['translateX(0px)', 'translateX(-5px)', 'translateX(3px)', 'translateX(5px)'])}
${held('pulse', 'opacity', ['1', '0.7'])}
@keyframes drift { from { transform: translateX(0px); } to { transform: translateX(40px); } }
.shake { animation: shake 600ms infinite; }
.pulse { animation: pulse 400ms infinite; }
.drift { animation: drift 3s linear infinite; }
</style></head><body><div id="clock">12:00</div><div id="glow">.</div></body></html>`;
const SHAKE_POSES = [0, -5, 3, 5];

// The stand-in for the program's handler: logs each request with its page
// time, answers a beat with a resize, and logs the clock's pose right after.
function standInHost(answerMs) {
  const log = [];
  window.__freshPaint = log;
  window.webkit = {
    messageHandlers: {
      __shell_fresh_paint: {
        postMessage(what) {
          log.push({ what, at: performance.now() });
          if (what !== 'beat') return;
          setTimeout(() => {
            window.dispatchEvent(new Event('resize'));
            const clock = document.getElementById('clock');
            log.push({ what: 'pose', x: new DOMMatrixReadOnly(getComputedStyle(clock).transform).m41 });
          }, answerMs);
        },
      },
    },
  };
}

async function watchedPage(browser) {
  const context = await browser.newContext({ viewport: { width: 700, height: 650 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.clock.install({ time: new Date(2026, 2, 9, 7, 0, 0) });
  // As the program injects it: before the page's own scripts.
  await page.addInitScript(standInHost, ANSWER_MS);
  await page.addInitScript({ content: WATCHER });
  // Served from an address of its own, so that the init scripts run in it.
  await context.route('http://fresh-paint.test/', (route) => route.fulfill({ contentType: 'text/html', body: PAGE }));
  await page.goto('http://fresh-paint.test/');
  // From here page time moves only when the test moves it.
  await page.clock.pauseAt(new Date(2026, 2, 9, 7, 0, 10));
  return { context, page, errors };
}

const requests = (page) => page.evaluate(() => window.__freshPaint.splice(0));
const playStates = (page) => page.evaluate(() => document.getAnimations().map((a) => `${a.animationName}:${a.playState}`).sort());

let browser;
test.before(async () => { browser = await chromium.launch(CHROMIUM); });
test.after(async () => { if (browser) await browser.close(); });

const HELD_CASES = [
  { name: 'a held shake alone', classes: { clock: 'shake' }, stepMs: 150, beatsPerPose: 1 },
  // 150 ms and 200 ms grids meet every 50 ms.
  { name: 'a held shake beside a held pulse on another grid', classes: { clock: 'shake', glow: 'pulse' }, stepMs: 50, beatsPerPose: 3 },
];

for (const c of HELD_CASES) {
  test(`${c.name}: played one keyframe per resize, the beats on the keyframes' grid`, async () => {
    const { context, page, errors } = await watchedPage(browser);
    try {
      await page.clock.runFor(100);
      assert.deepEqual(await requests(page), [], 'nothing changed, nothing asked');

      await page.evaluate((classes) => {
        for (const [id, name] of Object.entries(classes)) document.getElementById(id).classList.add(name);
      }, c.classes);
      const beats = 24;
      await page.clock.runFor(100 + beats * c.stepMs);
      const log = await requests(page);

      assert.equal(log[0].what, '', 'the class change asks for one fresh store');
      assert.equal(log.filter((entry) => entry.what === '').length, 1);
      const beatTimes = log.filter((entry) => entry.what === 'beat').map((entry) => entry.at);
      assert.ok(beatTimes.length >= beats - 2, `${beatTimes.length} beats in ${beats} steps`);
      const gaps = beatTimes.slice(1).map((at, i) => Math.round(at - beatTimes[i]));
      assert.deepEqual([...new Set(gaps)], [c.stepMs], 'beats a keyframe step apart');

      // The engine plays none of them; the watcher does.
      assert.ok((await playStates(page)).every((state) => state.endsWith(':paused')), 'held animations paused');

      // Each resize shows the next step: the shake's keyframes in their order,
      // each held for as many steps as its own grid spans.
      const poses = log.filter((entry) => entry.what === 'pose').map((entry) => entry.x);
      assert.equal(poses.length, beatTimes.length, 'a pose after every answered beat');
      const runs = [];
      for (const x of poses) {
        if (runs.length > 0 && runs[runs.length - 1].x === x) runs[runs.length - 1].count += 1;
        else runs.push({ x, count: 1 });
      }
      // The first and the last run may be cut by the start and the end.
      const whole = runs.slice(1, -1);
      assert.ok(whole.length >= 4, `poses ${JSON.stringify(poses)}`);
      for (const run of whole) assert.equal(run.count, c.beatsPerPose, `poses ${JSON.stringify(poses)}`);
      for (let i = 1; i < runs.length; i++) {
        const before = SHAKE_POSES.indexOf(runs[i - 1].x);
        assert.ok(before >= 0, `pose ${runs[i - 1].x} is a keyframe's`);
        assert.equal(runs[i].x, SHAKE_POSES[(before + 1) % SHAKE_POSES.length], `poses ${JSON.stringify(poses)}`);
      }

      // Once the movement ends, the beat stops and what was held plays again.
      await page.evaluate(() => document.getElementById('clock').classList.remove('shake'));
      await page.clock.runFor(100);
      await requests(page);
      await page.clock.runFor(10 * c.stepMs);
      assert.deepEqual((await requests(page)).filter((entry) => entry.what === 'beat'), [], 'no beat after the movement');
      assert.ok((await playStates(page)).every((state) => state.endsWith(':running')), 'released');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

const OTHER_CASES = [
  // It cannot be met on keyframes: a fresh store a second bounds its smear.
  { name: 'a free-running movement', classes: { clock: 'drift' }, beatMs: 1000 },
  // Nothing moves, so nothing is left behind.
  { name: 'a held pulse that does not move', classes: { glow: 'pulse' }, beatMs: null },
];

for (const c of OTHER_CASES) {
  test(`${c.name}: left to the engine, ${c.beatMs ? `a beat every ${c.beatMs} ms` : 'no beat'}`, async () => {
    const { context, page, errors } = await watchedPage(browser);
    try {
      await page.evaluate((classes) => {
        for (const [id, name] of Object.entries(classes)) document.getElementById(id).classList.add(name);
      }, c.classes);
      await page.clock.runFor(100 + 5000);
      const log = await requests(page);
      assert.equal(log[0].what, '', 'the class change asks for one fresh store');
      const beatTimes = log.filter((entry) => entry.what === 'beat').map((entry) => entry.at);
      if (c.beatMs === null) {
        assert.deepEqual(beatTimes, []);
      } else {
        assert.ok(beatTimes.length >= 4, `${beatTimes.length} beats in 5 s`);
        const gaps = beatTimes.slice(1).map((at, i) => Math.round(at - beatTimes[i]));
        assert.deepEqual([...new Set(gaps)], [c.beatMs]);
      }
      assert.ok((await playStates(page)).every((state) => state.endsWith(':running')), 'the engine plays it');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

// A box drawn through a filter (the clock dimmed for the night) is painted
// whole again, soft edges and all, when its text changes; elsewhere a text
// change repaints only itself.
test('a change of text asks for a fresh store only inside a box drawn through a filter', async () => {
  const { context, page, errors } = await watchedPage(browser);
  const setText = (text) => page.evaluate((value) => { document.getElementById('clock').textContent = value; }, text);
  try {
    await page.clock.runFor(100);
    await requests(page);
    await setText('12:01');
    await page.clock.runFor(100);
    assert.deepEqual(await requests(page), [], 'no filter: nothing asked');

    await page.evaluate(() => { document.body.style.filter = 'brightness(0.2)'; });
    await page.clock.runFor(100);
    assert.deepEqual((await requests(page)).map((entry) => entry.what), [''], 'the style that dims it');
    await setText('12:02');
    await page.clock.runFor(100);
    assert.deepEqual((await requests(page)).map((entry) => entry.what), [''], 'the text inside the filtered box');
    await page.evaluate(() => { document.getElementById('glow').firstChild.data = ':'; });
    await page.clock.runFor(100);
    assert.deepEqual((await requests(page)).map((entry) => entry.what), [''], 'a text node changed in place');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
