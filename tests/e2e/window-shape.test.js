'use strict';
// Only the clock is the window: on an X display without a compositor the
// real app's window is cut to what its page paints, and clicks on the rest
// reach whatever lies below. The window opens centred on its screen and fits
// a screen smaller than itself.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const x11 = require('./support/x11');
const app = require('./support/app');

const SHAPE_TOOL = path.join(__dirname, 'support', 'shape.py');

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

async function openApp(t, display) {
  const home = app.makeHome('solvane-shape-');
  t.after(() => home.remove());
  const run = app.launch(app.binary('solvane'), { display, home });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  return { windowId, home };
}

test('without a compositor the window is shaped to the painted face and lets clicks through elsewhere', async (t) => {
  const xvfb = await x11.startXvfb();
  t.after(() => xvfb.stop());
  const { windowId } = await openApp(t, xvfb.display);
  const g = x11.geometry(xvfb.display, windowId);
  const whole = g.width * g.height;

  const shape = await app.waitFor(() => {
    const s = shapeOf(xvfb.display, windowId);
    return area(s.input) < whole && area(s.input) > 0 ? s : null;
  }, 'the window to take the shape of its page');
  assert.ok(area(shape.bounding) < whole, 'without a compositor the window is cut to the face');
  assert.ok(area(shape.bounding) <= area(shape.input), 'what is shown takes clicks');
  // The face fills the top of the window; its wood and digits take clicks.
  assert.ok(area(shape.input) > whole * 0.3, `the face takes clicks (${area(shape.input)} of ${whole})`);

  const centre = { x: Math.round(g.width / 2), y: Math.round(g.height / 4) };
  assert.ok(inside(shape.input, centre.x, centre.y), 'the middle of the face is in the shape');
  assert.equal(windowAt(xvfb.display, g.x + centre.x, g.y + centre.y), Number(windowId), 'a click on the face is the app\'s');

  // Points of the window outside its shape go to the window below (here the
  // screen's root), which the X server decides from the shape itself.
  let through = 0;
  for (let y = 5; y < g.height; y += 80) {
    for (let x = 5; x < g.width; x += 80) {
      if (inside(shape.input, x, y)) continue;
      const under = windowAt(xvfb.display, g.x + x, g.y + y);
      assert.notEqual(under, Number(windowId), `a click at ${x},${y} outside the shape passes through`);
      through += 1;
    }
  }
  assert.ok(through > 0, 'some of the window lies outside its shape');
});

test('the window opens centred on its screen and fits one smaller than itself', async () => {
  const cases = [
    { screen: '1280x1024', scale: 1, size: [700, 650] },
    { screen: '1024x600', scale: 1, size: [700, 600] },
    { screen: '1920x1080', scale: 2, size: [1400, 1080] },
  ];
  for (const c of cases) {
    const xvfb = await x11.startXvfb(['-screen', '0', `${c.screen}x24`]);
    try {
      const home = app.makeHome('solvane-fit-');
      const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: { GDK_SCALE: String(c.scale) } });
      try {
        const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the window');
        const [sw, sh] = c.screen.split('x').map(Number);
        const g = await app.waitFor(() => {
          const now = x11.geometry(xvfb.display, windowId);
          return now.width === c.size[0] && now.height === c.size[1] ? now : null;
        }, `${c.screen} at scale ${c.scale}: a window of ${c.size.join(' x ')}`);
        assert.ok(Math.abs(g.x - (sw - g.width) / 2) <= c.scale, `${c.screen}: centred across (${g.x})`);
        assert.ok(Math.abs(g.y - (sh - g.height) / 2) <= c.scale, `${c.screen}: centred down (${g.y})`);
      } finally {
        await x11.stopProcess(run.child);
        home.remove();
      }
    } finally {
      await xvfb.stop();
    }
  }
});
