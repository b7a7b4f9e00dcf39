'use strict';
// One person's session with the real app: a private X display, session bus
// and sound server, a temporary home, and the hands and eyes the person
// tests use (clicks and keys at page-layout boxes, screenshots of the window).
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const x11 = require('./x11');
const app = require('./app');
const { WINDOW } = require('./layout');
const { startPulse } = require('./pulse');
const { makeFakeClock } = require('./fake-clock');
const { artifactsDir } = require('../../support/artifacts.js');

const shots = artifactsDir('screenshots');

// `program` is the app to start: this build's by default, an installed
// command looked up on the PATH given in `extraEnv`, or one a test puts in
// `s.program` once the session's home exists.
// `movableWallClock`: the app's wall clock is `s.clock`, which the test may
// move ahead (the monotonic clock, which times the tones, stays real).
async function openSession(prefix, { extraEnv = {}, program = null, movableWallClock = false } = {}) {
  const s = { run: null, windowId: null, program };
  s.xvfb = await x11.startXvfb();
  s.pulse = startPulse();
  s.home = app.makeHome(prefix);
  s.clock = movableWallClock ? makeFakeClock(s.home.dir, { monotonic: false }) : null;
  const clockEnv = s.clock ? s.clock.env : {};
  // A private session bus, so nothing the toolkit starts on demand (portals)
  // outlives the run or reaches the machine's own bus.
  const address = `unix:path=${path.join(s.home.dir, 'bus')}`;
  s.bus = spawn('dbus-daemon', ['--session', '--nofork', `--address=${address}`], { stdio: 'ignore' });
  await app.waitFor(() => fs.existsSync(path.join(s.home.dir, 'bus')), 'the session bus');
  s.home.env.DBUS_SESSION_BUS_ADDRESS = address;
  const d = () => s.xvfb.display;
  s.display = d;

  s.startApp = async () => {
    s.run = app.launch(s.program || app.binary('solvane'), { display: d(), home: s.home, extraEnv: { ...s.pulse.env, NO_AT_BRIDGE: '1', ...clockEnv, ...extraEnv } });
    s.windowId = await app.waitFor(() => x11.findWindows(d(), s.run.child.pid, '^Solvane$')[0], 'the Solvane window');
  };
  // Started and its clock drawn.
  s.startAndDraw = async () => {
    await s.startApp();
    const g = x11.geometry(d(), s.windowId);
    await x11.waitUntilPainted(d(), { x: g.x, y: g.y, width: WINDOW.width, height: 300 }, s.home.dir, 'the clock to be drawn', 15000);
    await app.sleep(1500);
  };
  s.quit = async () => {
    x11.xdotool(d(), 'key', 'ctrl+q');
    const exited = await s.run.exited;
    s.run = null;
    return exited;
  };
  s.at = (box, dx = 0, dy = 0) => {
    const g = x11.geometry(d(), s.windowId);
    return [g.x + box.cx + dx, g.y + box.cy + dy];
  };
  s.click = async (box, dx = 0, dy = 0) => {
    x11.xdotool(d(), 'mousemove', ...s.at(box, dx, dy), 'click', '1');
    await app.sleep(400);
  };
  s.keys = async (...keys) => {
    x11.xdotool(d(), 'key', '--delay', '80', ...keys);
    await app.sleep(300);
  };
  s.type = async (text) => {
    x11.xdotool(d(), 'type', '--delay', '60', text);
    await app.sleep(300);
  };
  // The wheel over a box: 4 up, 5 down.
  s.wheel = async (box, button, steps) => {
    x11.xdotool(d(), 'mousemove', ...s.at(box));
    for (let i = 0; i < steps; i++) x11.xdotool(d(), 'click', String(button));
    await app.sleep(500);
  };
  s.shot = (name) => {
    const g = x11.geometry(d(), s.windowId);
    const file = path.join(shots, `person-${name}.png`);
    x11.screenshot(d(), { x: g.x, y: g.y, width: WINDOW.width, height: WINDOW.height }, file);
    return file;
  };
  s.crop = (name, box) => {
    const g = x11.geometry(d(), s.windowId);
    const file = path.join(shots, `person-${name}.png`);
    x11.screenshot(d(), { x: g.x + Math.round(box.x), y: g.y + Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) }, file);
    return file;
  };
  s.stop = async () => {
    if (s.run) await x11.stopProcess(s.run.child);
    if (s.bus) {
      for (const p of app.descendants(s.bus.pid)) { try { process.kill(p.pid); } catch { /* gone */ } }
      await x11.stopProcess(s.bus);
    }
    if (s.pulse) s.pulse.stop();
    if (s.xvfb) await s.xvfb.stop();
    if (s.home) { await app.sleep(300); try { s.home.remove(); } catch { /* a FUSE mount still going away */ } }
  };
  return s;
}

// Mean grey level (0 to 1) of a region of an image file.
function mean(file, box) {
  return Number(execFileSync('convert', [file, '-crop', `${Math.round(box.width)}x${Math.round(box.height)}+${Math.round(box.x)}+${Math.round(box.y)}`,
    '+repage', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }));
}

// The number of pixels that differ between two images of one size.
function pixelsDiffering(a, b) {
  const done = spawnSync('compare', ['-metric', 'AE', '-fuzz', '10%', a, b, 'null:'], { encoding: 'utf8' });
  return Number(done.stderr.trim().split(/\s/)[0]);
}

const DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

// The next moment an alarm at `time` ("HH:MM") on `days` rings after `now`:
// today when its time is still ahead, else the first of the next seven days.
function nextOccurrence(time, days, now) {
  const [h, m] = time.split(':').map(Number);
  for (let offset = 0; offset <= 7; offset++) {
    const at = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset, h, m);
    if (days.includes(DAYS[at.getDay()]) && at > now) return at;
  }
  return null;
}

module.exports = { openSession, mean, pixelsDiffering, nextOccurrence, shots };
