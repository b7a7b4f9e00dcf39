'use strict';
// Only the clock is the window: on an X display the real app's window takes
// clicks only where its page paints, clicks on the rest reach whatever lies
// below; without a compositor the window is also cut to the paint, and a
// ringing clock stays whole through every step of its shake.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { makeFakeClock } = require('./support/fake-clock');
const { openLayout } = require('./support/layout');
const { artifactsDir } = require('../support/artifacts.js');

const SHAPE_TOOL = path.join(__dirname, 'support', 'shape.py');
const shots = artifactsDir('screenshots');

function shapeOf(display, windowId) {
  return JSON.parse(execFileSync('/usr/bin/python3', [SHAPE_TOOL, windowId],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }));
}

const area = (rects) => rects.reduce((sum, [, , w, h]) => sum + w * h, 0);
const inside = (rects, x, y) => rects.some(([rx, ry, w, h]) => x >= rx && x < rx + w && y >= ry && y < ry + h);

// The window the X server finds under a point of the screen, input shapes
// included.
function windowAt(display, x, y) {
  return Number(execFileSync('/usr/bin/python3', [SHAPE_TOOL, '--under', String(x), String(y)],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim());
}

// The window that owns an X selection, 0 for none.
function selectionOwner(display, name) {
  return Number(execFileSync('/usr/bin/python3', [SHAPE_TOOL, '--owner', name],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim());
}

async function openApp(t, display, { home = app.makeHome('solvane-shape-'), extraEnv = {} } = {}) {
  t.after(() => home.remove());
  const run = app.launch(app.binary('solvane'), { display, home, extraEnv });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  return { windowId, home, run };
}

// Clicks on points of the window outside its input shape go to the window
// below (here the screen's root), which the X server decides from the shape
// itself; answers how many were tried.
function assertClicksPassOutside(display, windowId, g, input) {
  let through = 0;
  for (let y = 5; y < g.height; y += 80) {
    for (let x = 5; x < g.width; x += 80) {
      if (inside(input, x, y)) continue;
      assert.notEqual(windowAt(display, g.x + x, g.y + y), Number(windowId), `a click at ${x},${y} outside the shape passes through`);
      through += 1;
    }
  }
  assert.ok(through > 0, 'some of the window lies outside its input shape');
}

// Without a compositor transparency cannot be shown: the window is cut to
// the face. With one, the window keeps its whole box (the compositor shows
// the transparent parts as nothing) and only its input shape is cut.
for (const composited of [false, true]) {
  test(`${composited ? 'with' : 'without'} a compositor only the painted face takes clicks${composited ? '' : ' and is shown'}`, async (t) => {
    const xvfb = await x11.startXvfb();
    t.after(() => xvfb.stop());
    if (composited) {
      const compositor = spawn('xcompmgr', [], { env: { ...process.env, DISPLAY: xvfb.display }, stdio: 'ignore' });
      t.after(() => x11.stopProcess(compositor));
      // A compositor announces itself by owning the screen's _NET_WM_CM_S0 selection.
      await app.waitFor(() => selectionOwner(xvfb.display, '_NET_WM_CM_S0') !== 0, 'the compositor');
    }
    const { windowId } = await openApp(t, xvfb.display);
    const g = x11.geometry(xvfb.display, windowId);
    const whole = g.width * g.height;

    // The app sets the input shape and then the shown one, two requests
    // apart: without a compositor the wait is for both.
    const shape = await app.waitFor(() => {
      const s = shapeOf(xvfb.display, windowId);
      const taken = area(s.input) < whole && area(s.input) > 0 && (composited || area(s.bounding) < whole);
      return taken ? s : null;
    }, composited ? 'the window to take the shape of its page' : 'the window to take the shape of its page and be cut to the face');
    if (composited) assert.equal(area(shape.bounding), whole, 'with a compositor the whole window is kept');
    if (!composited) assert.ok(area(shape.bounding) <= area(shape.input), 'what is shown takes clicks');
    // The face fills the top of the window; its wood and digits take clicks.
    assert.ok(area(shape.input) > whole * 0.3, `the face takes clicks (${area(shape.input)} of ${whole})`);

    const centre = { x: Math.round(g.width / 2), y: Math.round(g.height / 4) };
    assert.ok(inside(shape.input, centre.x, centre.y), 'the middle of the face is in the shape');
    assert.equal(windowAt(xvfb.display, g.x + centre.x, g.y + centre.y), Number(windowId), 'a click on the face is the app\'s');
    assertClicksPassOutside(xvfb.display, windowId, g, shape.input);
  });
}

// The shake's steps: sideways shift (px) and turn (degrees) about the
// clock's middle, as the page's keyframes hold them.
const SHAKE_STEPS = [[0, 0], [-5, -1], [3.024, 0.605], [5, 1]];
// The ringing clock's rounded corners, left out of the edge points.
const CORNER = 14;

// Points along the edges of `box` (window points), each moved as a step of
// the shake moves it, then 2 px towards the clock's middle (rounding, and
// Chromium's layout against WebKit's).
function shakenEdgePoints(box, [shift, degrees]) {
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const turn = degrees * Math.PI / 180;
  const points = [];
  for (let i = 0; i <= 8; i++) {
    const across = box.x + CORNER + (box.width - 2 * CORNER) * i / 8;
    const down = box.y + CORNER + (box.height - 2 * CORNER) * i / 8;
    points.push([across, box.y + 2], [across, box.y + box.height - 2], [box.x + 2, down], [box.x + box.width - 2, down]);
  }
  return points.map(([x, y]) => {
    const dx = x - cx;
    const dy = y - cy;
    return [Math.round(cx + dx * Math.cos(turn) - dy * Math.sin(turn) + shift),
      Math.round(cy + dx * Math.sin(turn) + dy * Math.cos(turn))];
  });
}

test('a ringing clock is shown and takes clicks at every step of its shake', async (t) => {
  const layout = await openLayout();
  let rest;
  try {
    ({ '.alarm-notification .alarm-clock': rest } = await layout.boxes(() => {
      document.getElementById('alarm-notification').classList.remove('hidden');
      document.querySelector('.alarm-notification .alarm-clock').style.animation = 'none';
    }, ['.alarm-notification .alarm-clock']));
  } finally {
    await layout.close();
  }

  const xvfb = await x11.startXvfb();
  t.after(() => xvfb.stop());
  const home = app.makeHome('solvane-shape-ring-');
  // Only the wall clock moves, so the tone's audio thread keeps its pace.
  const clock = makeFakeClock(home.dir, { monotonic: false });
  const due = clock.now();
  due.setSeconds(0, 0);
  due.setMinutes(due.getMinutes() + 10);
  const pad = (n) => String(n).padStart(2, '0');
  storage.writeAlarms(home, [storage.alarmRecord({ time: `${pad(due.getHours())}:${pad(due.getMinutes())}`, label: 'Shape' })]);
  const { windowId, run } = await openApp(t, xvfb.display, { home, extraEnv: clock.env });
  const g = x11.geometry(xvfb.display, windowId);
  await app.waitFor(() => area(shapeOf(xvfb.display, windowId).bounding) < g.width * g.height, 'the face\'s shape');

  clock.advance(Math.ceil((due.getTime() - clock.now().getTime()) / 1000) + 1);
  await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Alarm$')[0], 'the alarm to ring');
  // The shape follows the overlay once the page has settled.
  const restCentre = [Math.round(rest.x + rest.width / 2), Math.round(rest.y + rest.height - CORNER)];
  const shape = await app.waitFor(() => {
    const s = shapeOf(xvfb.display, windowId);
    return inside(s.bounding, ...restCentre) ? s : null;
  }, 'the shape to take in the ringing clock');
  x11.screenshot(xvfb.display, { x: g.x, y: g.y, width: g.width, height: g.height }, path.join(shots, 'window-shape-ringing.png'));

  // The window cuts off what the shake moves past its sides.
  const inWindow = ([x, y]) => x >= 0 && y >= 0 && x < g.width && y < g.height;
  for (const step of SHAKE_STEPS) {
    const points = shakenEdgePoints(rest, step).filter(inWindow);
    const outside = points.filter(([x, y]) => !inside(shape.bounding, x, y));
    assert.deepEqual(outside, [], `shifted ${step[0]} px and turned ${step[1]} degrees, the clock's edge is shown`);
    const untouchable = points.filter(([x, y]) => !inside(shape.input, x, y));
    assert.deepEqual(untouchable, [], `shifted ${step[0]} px and turned ${step[1]} degrees, the clock's edge takes clicks`);
  }
});
