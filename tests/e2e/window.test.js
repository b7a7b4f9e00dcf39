'use strict';
// The real application under Xvfb: its window, the colon's blink, dragging,
// the menu keys and a clean end of the whole process tree.
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { artifactsDir } = require('../support/artifacts.js');
const { openLayout } = require('./support/layout');
const { mean } = require('./support/person');

const WIDTH = 700;
const HEIGHT = 650;

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

// Starts the app and waits until its main window shows the painted page.
async function startApp(t) {
  const home = app.makeHome();
  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home });
  t.after(async () => {
    await x11.stopProcess(run.child);
    home.remove();
  });
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0],
    'the Solvane window');
  const region = () => { const g = x11.geometry(xvfb.display, windowId); return { ...g, height: 300 }; };
  // The clock face is drawn in the window's upper part; an unpainted window is one flat colour.
  await x11.waitUntilPainted(xvfb.display, region, home.dir);
  return { run, home, windowId };
}

function pointOnFace(g) {
  // Between the weekday strip and the digits, away from the face's buttons.
  return { x: g.x + Math.round(WIDTH / 2), y: g.y + 150 };
}

test('the window is a centred, frameless, fixed 700 x 650 panel with an alpha channel', async (t) => {
  const { run, windowId } = await startApp(t);
  const g = x11.geometry(xvfb.display, windowId);
  assert.equal(g.width, WIDTH);
  assert.equal(g.height, HEIGHT);
  assert.equal(g.x, (x11.SCREEN.width - WIDTH) / 2);
  assert.equal(g.y, (x11.SCREEN.height - HEIGHT) / 2);
  assert.equal(g.depth, 32, 'a transparent window needs the RGBA visual');

  const props = x11.properties(xvfb.display, windowId);
  // Motif hints: flags with the decorations bit (2) set, decorations 0.
  const motif = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/.exec(props);
  assert.ok(motif, 'the window asks for no decorations');
  const [flags, , decorations] = motif[1].split(',').map((v) => Number(v.trim()));
  assert.ok(flags & 2);
  assert.equal(decorations, 0);
  assert.match(props, /program specified minimum size: 700 by 650/);
  assert.match(props, /program specified maximum size: 700 by 650/);
  assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = "Solvane"/);
  assert.match(props, /_NET_WM_ICON\(CARDINAL\) =\s+Icon \(32 x 32\)/, 'the compiled-in icon is the window icon');
  assert.equal(run.child.exitCode, null);
});

test('the clock face is drawn as designed (screenshot kept as screenshots/app-face.png among the test artifacts)', async (t) => {
  const { windowId } = await startApp(t);
  await new Promise((resolve) => setTimeout(resolve, 1500));  // web font fallback settled, first tick drawn
  const g = x11.geometry(xvfb.display, windowId);
  const file = path.join(artifactsDir('screenshots'), 'app-face.png');
  x11.screenshot(xvfb.display, { x: g.x, y: g.y, width: WIDTH, height: HEIGHT }, file);

  const near = (actual, expected, what) => assert.ok(
    actual.every((v, i) => Math.abs(v - expected[i]) <= 40), `${what}: ${actual} is not near ${expected}`);
  near(x11.pixel(file, 17, 200), [0xa6, 0x7c, 0x3d], 'the middle of the left wooden panel');
  near(x11.pixel(file, 672, 200), [0xa6, 0x7c, 0x3d], 'the middle of the right wooden panel');
  near(x11.pixel(file, 345, 8), [0x4a, 0x55, 0x68], 'the top of the title bar');
  near(x11.pixel(file, 100, 240), [0x0b, 0x1a, 0x33], 'the face between weekdays and digits');
  // Without a compositor the window's transparent part shows black.
  near(x11.pixel(file, 695, 640), [0, 0, 0], 'outside the face');
  // The digits glow cyan across the time row; the status bar does not.
  assert.ok(x11.shareOfColour(file, { x: 120, y: 160, width: 450, height: 130 }, '#4fc3f7', 12) > 0.08,
    'cyan digits in the time row');
  assert.ok(x11.shareOfColour(file, { x: 250, y: 300, width: 200, height: 70 }, '#4fc3f7', 12) < 0.02,
    'no digit colour in the middle of the status bar');
});

test('the colon blinks in the real engine: lit about half of each second, then dimmed to about a third', async (t) => {
  const layout = await openLayout();
  let dot;
  try { ({ '.dot': dot } = await layout.boxes(null, ['.dot'])); } finally { await layout.close(); }
  const { windowId, home } = await startApp(t);
  const g = x11.geometry(xvfb.display, windowId);
  // The upper dot's middle, clear of its rounded corners and the digits' glow.
  const box = { x: Math.round(dot.x + 4), y: Math.round(dot.y + 4), width: Math.round(dot.width - 8), height: Math.round(dot.height - 8) };
  const file = path.join(home.dir, 'dot.png');
  const levels = [];
  const until = Date.now() + 3000;
  while (Date.now() < until) {
    x11.screenshot(xvfb.display, { x: g.x, y: g.y, width: WIDTH, height: 300 }, file);
    levels.push(mean(file, box));
  }
  const lit = Math.max(...levels);
  const dimmed = Math.min(...levels);
  assert.ok(levels.length >= 6, `only ${levels.length} screenshots in 3 s`);
  // Over the dark face, 30 % opacity leaves the dot at about a third of its lit level.
  assert.ok(dimmed < 0.5 * lit && dimmed > 0.15 * lit, `lit ${lit}, dimmed ${dimmed}: ${levels.map((v) => v.toFixed(2))}`);
  const litShare = levels.filter((v) => v > (lit + dimmed) / 2).length / levels.length;
  assert.ok(litShare > 0.25 && litShare < 0.75, `lit in ${Math.round(100 * litShare)} % of the screenshots`);
});

test('dragging the clock face moves the window; a quick click does not', async (t) => {
  const { windowId } = await startApp(t);
  const d = xvfb.display;
  const start = x11.geometry(d, windowId);
  const from = pointOnFace(start);

  x11.xdotool(d, 'mousemove', from.x, from.y, 'click', '1');
  await app.sleep(1000);
  x11.xdotool(d, 'mousemove', from.x + 120, from.y + 90);
  await app.sleep(500);
  const afterClick = x11.geometry(d, windowId);
  assert.deepEqual([afterClick.x, afterClick.y], [start.x, start.y], 'a click must not leave the window on the pointer');

  x11.xdotool(d, 'mousemove', from.x, from.y, 'mousedown', '1');
  await app.sleep(500);  // the page's drag request arrives while the button is held
  for (let step = 1; step <= 4; step++) {
    x11.xdotool(d, 'mousemove', from.x + 25 * step, from.y + 20 * step);
    await app.sleep(100);
  }
  x11.xdotool(d, 'mouseup', '1');
  const moved = await app.waitFor(() => {
    const g = x11.geometry(d, windowId);
    return g.x !== start.x ? g : null;
  }, 'the window to move');
  assert.deepEqual([moved.x - start.x, moved.y - start.y], [100, 80]);

  // Released: moving the pointer again leaves the window where it is.
  x11.xdotool(d, 'mousemove', from.x + 300, from.y + 200);
  await app.sleep(500);
  const settled = x11.geometry(d, windowId);
  assert.deepEqual([settled.x, settled.y], [moved.x, moved.y]);
});

test('a right-click shows the application menu instead of the web view\'s', async (t) => {
  const { run, windowId } = await startApp(t);
  const d = xvfb.display;
  const before = new Set(x11.findWindows(d, run.child.pid, '.*'));
  const p = pointOnFace(x11.geometry(d, windowId));
  x11.xdotool(d, 'mousemove', p.x, p.y, 'click', '3');
  await app.waitFor(() => x11.findWindows(d, run.child.pid, '.*')
    .filter((id) => !before.has(id))
    .some((id) => /_NET_WM_WINDOW_TYPE_POPUP_MENU/.test(x11.properties(d, id))), 'the popup menu');

  // The first submenu's first item is the program's About item.
  x11.xdotool(d, 'key', 'Down', 'Right', 'Return');
  await app.waitFor(() => x11.findWindows(d, run.child.pid, '^About Solvane$')[0], 'the About dialog');
});

for (const [name, key] of [['Close Window', 'ctrl+w'], ['Quit', 'ctrl+q']]) {
  test(`${name} (${key}) ends the process with status 0 and no WebKit process left`, async (t) => {
    const { run, windowId } = await startApp(t);
    const d = xvfb.display;
    const helpers = app.descendants(run.child.pid);
    assert.ok(helpers.some((p) => p.comm.startsWith('WebKitWebProces')), 'a web process ran');
    assert.ok(helpers.some((p) => p.comm.startsWith('WebKitNetworkPr')), 'a network process ran');

    const p = pointOnFace(x11.geometry(d, windowId));
    x11.xdotool(d, 'mousemove', p.x, p.y, 'key', key);
    const ended = await run.exited;
    assert.deepEqual(ended, { code: 0, signal: null });
    await app.waitFor(() => app.allEnded(helpers), 'the WebKit processes to end');
  });
}
