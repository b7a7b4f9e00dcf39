'use strict';
// A Wayland session: a headless weston and a screen saver on the session bus
// (python3-dbusmock). The clock runs there as a Wayland client, and waking
// the display goes to the desktop's screen saver, not to xset.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { startSessionBus } = require('./support/session-bus');
const { makeFakeClock } = require('./support/fake-clock');

const SAVER = ['--dest', 'org.freedesktop.ScreenSaver', '--object-path', '/org/freedesktop/ScreenSaver'];

async function startWeston(t, home) {
  const socket = 'wayland-solvane';
  const weston = spawn('weston', ['--backend=headless-backend.so', `--socket=${socket}`, '--idle-time=0'],
    { env: { ...process.env, ...home.env }, stdio: 'ignore' });
  t.after(() => x11.stopProcess(weston));
  await app.waitFor(() => fs.existsSync(path.join(home.env.XDG_RUNTIME_DIR, socket)), 'the Wayland compositor');
  return socket;
}

// A screen saver on the bus that records what it is asked.
async function startScreenSaver(t, address) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const mock = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--session', 'org.freedesktop.ScreenSaver',
    '/org/freedesktop/ScreenSaver', 'org.freedesktop.ScreenSaver'], { env, stdio: 'ignore' });
  t.after(() => x11.stopProcess(mock));
  const gdbus = (method, ...args) => execFileSync('gdbus', ['call', '--session', ...SAVER, '--method', method, ...args],
    { env, encoding: 'utf8' });
  await app.waitFor(() => {
    try {
      gdbus('org.freedesktop.DBus.Mock.AddMethod', 'org.freedesktop.ScreenSaver', 'SimulateUserActivity', '', '', '');
      return true;
    } catch {
      return false;
    }
  }, 'the screen saver on the bus');
  return { activity: () => (gdbus('org.freedesktop.DBus.Mock.GetCalls').match(/'SimulateUserActivity'/g) || []).length };
}

test('in a Wayland session the display is woken through the screen saver on the session bus', async (t) => {
  const home = app.makeHome('solvane-wayland-');
  t.after(() => home.remove());
  const socket = await startWeston(t, home);
  const bus = await startSessionBus(home.dir);
  t.after(() => bus.stop());
  const emptyBus = await startSessionBus(fs.mkdtempSync(path.join(home.dir, 'other-')));
  t.after(() => emptyBus.stop());
  const saver = await startScreenSaver(t, bus.address);

  const caffeinate = path.join(app.BUILD, 'stand-ins', 'caffeinate');
  const cases = [
    { what: 'with the screen saver', bus: bus.address, code: 0, calls: 1 },
    { what: 'without one', bus: emptyBus.address, code: 69, calls: 0 },
  ];
  for (const c of cases) {
    const before = saver.activity();
    const env = { ...process.env, ...home.env, WAYLAND_DISPLAY: socket, DBUS_SESSION_BUS_ADDRESS: c.bus };
    delete env.DISPLAY;
    let code = 0;
    let stderr = '';
    try {
      execFileSync(caffeinate, ['-u', '-t', '5'], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      code = error.status;
      stderr = error.stderr;
    }
    assert.equal(code, c.code, `${c.what}: ${stderr}`);
    assert.equal(saver.activity() - before, c.calls, c.what);
  }
});

test('the clock runs as a Wayland client and wakes the display before an alarm', async (t) => {
  const home = app.makeHome('solvane-wayland-app-');
  t.after(() => home.remove());
  const socket = await startWeston(t, home);
  const bus = await startSessionBus(home.dir);
  t.after(() => bus.stop());
  const saver = await startScreenSaver(t, bus.address);
  const clock = makeFakeClock(home.dir);
  const due = clock.now();
  due.setSeconds(0, 0);
  due.setMinutes(due.getMinutes() + 10);
  const pad = (n) => String(n).padStart(2, '0');
  storage.writeAlarms(home, [storage.alarmRecord({ time: `${pad(due.getHours())}:${pad(due.getMinutes())}` })]);

  const run = app.launch(app.binary('solvane'), {
    display: null, home, extraEnv: { WAYLAND_DISPLAY: socket, DBUS_SESSION_BUS_ADDRESS: bus.address, ...clock.env },
  });
  t.after(() => x11.stopProcess(run.child));
  await app.waitFor(() => app.descendants(run.child.pid).some((p) => /WebKitWebProces/.test(p.comm)),
    'the page\'s web process');
  assert.equal(saver.activity(), 0, 'no wake before the alarm is near');

  // Forty seconds before the alarm: the page asks for the display at second
  // 30 of the minute before.
  clock.advance(Math.floor((due.getTime() - 40000 - clock.now().getTime()) / 1000));
  await app.waitFor(() => saver.activity() > 0, 'the display woken through the screen saver', 120000);
  assert.equal(run.child.exitCode, null, `the clock runs on under Wayland: ${run.stderr}`);
  assert.doesNotMatch(run.stderr, /cannot open display|caffeinate:/);
});
