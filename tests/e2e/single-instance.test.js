'use strict';
// One clock per session: a second start shows the running window and ends.
const { spawn } = require('node:child_process');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { startSessionBus } = require('./support/session-bus');

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

async function startApp(t, home, extraEnv) {
  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0],
    'the Solvane window');
  const g = x11.geometry(xvfb.display, windowId);
  await x11.waitUntilPainted(xvfb.display, { ...g, height: 300 }, home.dir);
  return { run, windowId, geometry: g };
}

// Another X client's window right over the clock, holding the keyboard focus.
async function coverWith(t, g) {
  const cover = spawn('xmessage', ['-name', 'cover', '-geometry', `${g.width}x${g.height}+${g.x}+${g.y}`, 'cover'],
    { env: { ...process.env, DISPLAY: xvfb.display }, stdio: 'ignore' });
  t.after(() => x11.stopProcess(cover));
  const id = await app.waitFor(() => x11.windowsNamed(xvfb.display, '^cover$')[0], 'the covering window');
  x11.xdotool(xvfb.display, 'windowfocus', '--sync', id);
  return id;
}

test('a second start raises the running clock, opens no window of its own and exits with 0', async (t) => {
  const home = app.makeHome();
  t.after(() => home.remove());
  const bus = await startSessionBus(home.dir);
  t.after(() => bus.stop());
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };

  const first = await startApp(t, home, env);
  const cover = await coverWith(t, first.geometry);
  assert.ok(x11.isAbove(xvfb.display, cover, first.windowId), 'the cover starts on top');
  assert.equal(x11.focusedWindow(xvfb.display), Number(cover));

  const second = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: env });
  let mostWindows = 0;
  let secondHelpers = 0;
  const look = () => {
    mostWindows = Math.max(mostWindows, x11.windowsNamed(xvfb.display, '^Solvane$').length);
    secondHelpers = Math.max(secondHelpers, app.descendants(second.child.pid).length);
  };
  // Looked at once at the start too: the second start may end before the
  // first interval has passed.
  look();
  const watch = setInterval(look, 50);
  const ended = await second.exited;
  clearInterval(watch);
  assert.deepEqual(ended, { code: 0, signal: null }, second.stderr);
  assert.equal(mostWindows, 1, 'only the first clock\'s window was ever shown');
  assert.equal(secondHelpers, 0, 'the second start ran no web process');

  await app.waitFor(() => x11.isAbove(xvfb.display, first.windowId, cover), 'the running clock to be raised');
  assert.equal(x11.focusedWindow(xvfb.display), Number(first.windowId), 'the running clock has the focus');
  assert.equal(first.run.child.exitCode, null, 'the first clock runs on');
  assert.deepEqual(x11.windowsNamed(xvfb.display, '^Solvane$'), [first.windowId]);
});

test('without a session bus the clock opens its window as usual', async (t) => {
  const home = app.makeHome();
  t.after(() => home.remove());
  // Without a bus of its own the launcher hands the app an address where
  // nothing listens: GApplication finds no bus to register on.
  const { run, windowId } = await startApp(t, home, {});
  assert.deepEqual(x11.windowsNamed(xvfb.display, '^Solvane$'), [windowId]);
  assert.equal(run.child.exitCode, null);
});
