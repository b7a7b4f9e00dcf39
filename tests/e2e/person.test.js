'use strict';
// The real app driven like a person: real pointer and key input at the
// places the page's own layout puts its controls, every effect checked from
// outside (window geometry, screenshots, processes, recorded sound). One app
// run, one private X display, session bus and sound server for the file.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { openLayout, WINDOW } = require('./support/layout');
const { startPulse } = require('./support/pulse');
const { artifactsDir } = require('../support/artifacts.js');

let xvfb; let pulse; let bus; let home; let run; let windowId; let layout; const place = {};
const shots = artifactsDir('screenshots');

const panelOpen = () => document.querySelector('.settings-panel').classList.add('visible');
// The panel is taller than the space over the face: its lower sections are
// reached scrolled to the bottom, here and in the app (by the wheel).
const panelAtBottom = () => {
  const panel = document.querySelector('.settings-panel');
  panel.classList.add('visible');
  panel.scrollTop = panel.scrollHeight;
};
const editorOpen = () => {
  document.querySelector('.settings-panel').classList.add('visible');
  document.getElementById('add-alarm-btn').click();
};

test.before(async () => {
  xvfb = await x11.startXvfb();
  pulse = startPulse();
  home = app.makeHome('solvane-person-');
  // A private session bus, so nothing the toolkit starts on demand (portals)
  // outlives the run or reaches the machine's own bus.
  const address = `unix:path=${path.join(home.dir, 'bus')}`;
  bus = spawn('dbus-daemon', ['--session', '--nofork', `--address=${address}`], { stdio: 'ignore' });
  await app.waitFor(() => fs.existsSync(path.join(home.dir, 'bus')), 'the session bus');
  home.env.DBUS_SESSION_BUS_ADDRESS = address;

  layout = await openLayout();
  Object.assign(place, await layout.boxes(null, ['#settings-btn', '#time-format-btn', '#quit-btn', '.title-bar']));
  Object.assign(place, await layout.boxes(panelOpen, ['#add-alarm-btn', '.settings-panel']));
  Object.assign(place, await layout.boxes(panelAtBottom, ['#prevent-sleep-toggle + .slider']));
  Object.assign(place, await layout.boxes(editorOpen, ['#alarm-time', '#alarm-label', '#alarm-sound', '.repeat-type-btn[data-type="once"]',
    '#snooze-duration', '#save-alarm', '.weekday-checkbox']));
  await layout.close();
  layout = null;
});

test.after(async () => {
  if (run) await x11.stopProcess(run.child);
  if (layout) await layout.close();
  if (bus) {
    for (const p of app.descendants(bus.pid)) { try { process.kill(p.pid); } catch { /* gone */ } }
    await x11.stopProcess(bus);
  }
  if (pulse) pulse.stop();
  if (xvfb) await xvfb.stop();
  if (home) { await app.sleep(300); try { home.remove(); } catch { /* a FUSE mount still going away */ } }
});

const d = () => xvfb.display;
function at(box, dx = 0) {
  const g = x11.geometry(d(), windowId);
  return [g.x + box.cx + dx, g.y + box.cy];
}
async function click(box, dx = 0) {
  x11.xdotool(d(), 'mousemove', ...at(box, dx), 'click', '1');
  await app.sleep(400);
}
function shot(name) {
  const g = x11.geometry(d(), windowId);
  const file = path.join(shots, `person-${name}.png`);
  x11.screenshot(d(), { x: g.x, y: g.y, width: WINDOW.width, height: WINDOW.height }, file);
  return file;
}
function mean(file, box) {
  const { execFileSync } = require('node:child_process');
  return Number(execFileSync('convert', [file, '-crop', `${Math.round(box.width)}x${Math.round(box.height)}+${Math.round(box.x)}+${Math.round(box.y)}`,
    '+repage', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }));
}
// Processes whose command line starts with `words`, on this test's display.
function processesRunning(words) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const env = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      const names = argv.map((a) => path.basename(a));
      const i = names.indexOf(words[0]);
      if (i === -1 || !env.includes(`DISPLAY=${d()}`)) continue;
      if (words.every((w, k) => (k === 0 ? true : argv[i + k] === w))) found.push({ pid: Number(entry), argv: argv.slice(i) });
    } catch { /* ended meanwhile */ }
  }
  return found;
}

async function startApp() {
  run = app.launch(app.binary('solvane'), { display: d(), home, extraEnv: { ...pulse.env, NO_AT_BRIDGE: '1' } });
  windowId = await app.waitFor(() => x11.findWindows(d(), run.child.pid, '^Solvane$')[0], 'the Solvane window');
}
// The number of pixels that differ between two images of one size.
function pixelsDiffering(a, b) {
  const { spawnSync } = require('node:child_process');
  const done = spawnSync('compare', ['-metric', 'AE', '-fuzz', '10%', a, b, 'null:'], { encoding: 'utf8' });
  return Number(done.stderr.trim().split(/\s/)[0]);
}
function crop(name, box) {
  const g = x11.geometry(d(), windowId);
  const file = path.join(shots, `person-${name}.png`);
  x11.screenshot(d(), { x: g.x + Math.round(box.x), y: g.y + Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) }, file);
  return file;
}

test('1. start-up: the window is centred and the clock is drawn', async () => {
  await startApp();
  const g = x11.geometry(d(), windowId);
  assert.deepEqual([g.x, g.y], [(x11.SCREEN.width - WINDOW.width) / 2, (x11.SCREEN.height - WINDOW.height) / 2]);
  const region = { x: g.x, y: g.y, width: WINDOW.width, height: 300 };
  await app.waitFor(() => x11.distinctColours(d(), region, home.dir) > 50, 'the clock to be drawn', 15000);
  await app.sleep(1000);
  const file = shot('start');
  assert.ok(x11.shareOfColour(file, { x: 120, y: 160, width: 450, height: 130 }, '#4fc3f7', 12) > 0.05, 'cyan digits');
});

test('6. keep awake: the panel\'s switch starts caffeinate, which holds the X screen saver off here', async () => {
  const { execFileSync } = require('node:child_process');
  const xsetTimeout = () => Number(/timeout:\s+(\d+)/.exec(execFileSync('xset', ['q'], { env: { ...process.env, DISPLAY: d() }, encoding: 'utf8' }))[1]);
  assert.notEqual(xsetTimeout(), 0, 'the screen saver is on before');
  assert.equal(run.child.exitCode, null, run.stderr);
  await click(place['#settings-btn']);
  x11.xdotool(d(), 'mousemove', ...at(place['.settings-panel']));
  for (let i = 0; i < 15; i++) x11.xdotool(d(), 'click', '5');
  await app.sleep(500);
  await click(place['#prevent-sleep-toggle + .slider']);
  shot('keep-awake');
  const held = await app.waitFor(() => processesRunning(['caffeinate', '-d', '-t', '43200'])[0], 'caffeinate -d -t 43200', 20000);
  assert.deepEqual(held.argv.slice(1), ['-d', '-t', '43200']);
  // This machine has no logind, so the stand-in falls back to the X screen saver.
  await app.waitFor(() => xsetTimeout() === 0, 'the screen saver to be held off');
  console.log('keep awake held through: the X screen saver off (xset), logind not answering');
  await click(place['#prevent-sleep-toggle + .slider']);
  process.kill(held.pid, 'SIGTERM');
  await app.waitFor(() => xsetTimeout() !== 0, 'the screen saver to be restored when the holder ends');
});

test('5. the 12/24-hour choice survives a restart with the same home', async () => {
  await click(place['#settings-btn']);  // closes the panel the last test left open
  await app.sleep(500);
  const button = place['#time-format-btn'];
  const h24 = crop('format-24h', button);
  await click(button);
  // Off the button, so its hover look does not count.
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  await app.sleep(800);
  const h12 = crop('format-12h', button);
  assert.ok(pixelsDiffering(h24, h12) > 20, 'the button changed from 24H to 12H');

  // Quit by the menu key, as a person would, and start again with the same home.
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']), 'key', 'ctrl+q');
  assert.deepEqual(await run.exited, { code: 0, signal: null });
  await startApp();
  const g = x11.geometry(d(), windowId);
  await app.waitFor(() => x11.distinctColours(d(), { x: g.x, y: g.y, width: WINDOW.width, height: 300 }, home.dir) > 50,
    'the clock to be drawn again', 15000);
  await app.sleep(1500);
  const again = crop('format-after-restart', button);
  assert.ok(pixelsDiffering(again, h12) < pixelsDiffering(again, h24), 'the restarted app shows 12H');
  assert.ok(pixelsDiffering(again, h12) <= 20, 'the restarted app shows the same 12H button');
});

test('8. Quit exits with status 0 and leaves no WebKit process', async () => {
  const helpers = app.descendants(run.child.pid);
  assert.ok(helpers.some((p) => p.comm.startsWith('WebKitWebProces')), 'a web process ran');
  await click(place['#quit-btn']);
  assert.deepEqual(await run.exited, { code: 0, signal: null });
  await app.waitFor(() => app.allEnded(helpers), 'the WebKit processes to end');
  run = null;
});
