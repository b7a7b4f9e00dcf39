'use strict';
// The real app driven like a person: real pointer and key input at the
// places the page's own layout puts its controls, every effect checked from
// outside (window geometry, screenshots, processes, recorded sound). One app
// run, one private X display, session bus and sound server for the file.
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { openLayout, PAGE_STATES, WINDOW } = require('./support/layout');
const { storedItems, ALARMS_ITEM } = require('./support/local-storage');
const { openSession, mean, pixelsDiffering } = require('./support/person');

let s; let layout; const place = {};

const { panelOpen, panelAtBottom, editorOpen } = PAGE_STATES;

// The panel with the alarm the editor offers saved, as a person adds it.
const withOneAlarm = () => {
  document.querySelector('.settings-panel').classList.add('visible');
  document.getElementById('add-alarm-btn').click();
  document.getElementById('save-alarm').click();
};

test.before(async () => {
  s = await openSession('solvane-person-');
  layout = await openLayout();
  Object.assign(place, await layout.boxes(null, ['#settings-btn', '#time-format-btn', '#quit-btn', '.title-bar']));
  Object.assign(place, await layout.boxes(panelOpen, ['#add-alarm-btn', '.settings-panel']));
  Object.assign(place, await layout.boxes(panelAtBottom, ['#prevent-sleep-toggle + .slider']));
  // With one alarm listed, as the sleep-mode test leaves the panel.
  Object.assign(place, await layout.boxes(withOneAlarm, ['#sleep-mode-toggle + .slider', '#alarms-list']));
  Object.assign(place, await layout.boxes(editorOpen, ['#save-alarm']));
  await layout.close();
  layout = null;
});

test.after(async () => {
  if (layout) await layout.close();
  if (s) await s.stop();
});

const d = () => s.display();
const click = (box) => s.click(box);
const at = (box) => s.at(box);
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

test('1. start-up: the window is centred and the clock is drawn', async () => {
  await s.startApp();
  const g = x11.geometry(d(), s.windowId);
  assert.deepEqual([g.x, g.y], [(x11.SCREEN.width - WINDOW.width) / 2, (x11.SCREEN.height - WINDOW.height) / 2]);
  const region = { x: g.x, y: g.y, width: WINDOW.width, height: 300 };
  await x11.waitUntilPainted(d(), region, s.home.dir, 'the clock to be drawn', 15000);
  await app.sleep(1000);
  const file = s.shot('start');
  assert.ok(x11.shareOfColour(file, { x: 120, y: 160, width: 450, height: 130 }, '#4fc3f7', 12) > 0.05, 'cyan digits');
});

test('6. keep awake: the panel\'s switch starts caffeinate, which holds the X screen saver off here', async () => {
  const { execFileSync } = require('node:child_process');
  const xsetTimeout = () => Number(/timeout:\s+(\d+)/.exec(execFileSync('xset', ['q'], { env: { ...process.env, DISPLAY: d() }, encoding: 'utf8' }))[1]);
  assert.notEqual(xsetTimeout(), 0, 'the screen saver is on before');
  assert.equal(s.run.child.exitCode, null, s.run.stderr);
  await click(place['#settings-btn']);
  x11.xdotool(d(), 'mousemove', ...at(place['.settings-panel']));
  for (let i = 0; i < 15; i++) x11.xdotool(d(), 'click', '5');
  await app.sleep(500);
  await click(place['#prevent-sleep-toggle + .slider']);
  s.shot('keep-awake');
  const held = await app.waitFor(() => processesRunning(['caffeinate', '-d', '-t', '43200'])[0], 'caffeinate -d -t 43200', 20000);
  // The hold names the app, so that it ends with it.
  assert.deepEqual(held.argv.slice(1), ['-d', '-t', '43200', '-w', String(s.run.child.pid)]);
  // This machine has no logind, so the stand-in falls back to the X screen saver.
  await app.waitFor(() => xsetTimeout() === 0, 'the screen saver to be held off');
  console.log('keep awake held through: the X screen saver off (xset), logind not answering');
  // Switching off ends the hold there and then, with what it started.
  await app.waitFor(() => app.descendants(held.pid).some((p) => p.comm === 'tail'), 'the hold\'s watcher', 30000);
  const tree = [held.pid, ...app.descendants(held.pid).map((p) => p.pid)]
    .map((pid) => ({ pid, comm: fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim() }));
  await click(place['#prevent-sleep-toggle + .slider']);
  await app.waitFor(() => xsetTimeout() !== 0, 'the screen saver to be restored once switched off');
  await app.waitFor(() => processesRunning(['caffeinate', '-d', '-t', '43200']).length === 0, 'the hold to end once switched off');
  assert.ok(tree.length >= 2 && app.allEnded(tree), 'nothing of the hold is left');
});

test('5. the 12/24-hour choice survives a restart with the same home', async () => {
  await click(place['#settings-btn']);  // closes the panel the last test left open
  await app.sleep(500);
  const button = place['#time-format-btn'];
  const h24 = s.crop('format-24h', button);
  await click(button);
  // Off the button, so its hover look does not count.
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  await app.sleep(800);
  const h12 = s.crop('format-12h', button);
  assert.ok(pixelsDiffering(h24, h12) > 20, 'the button changed from 24H to 12H');

  // Quit by the menu key, as a person would, and start again with the same home.
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']), 'key', 'ctrl+q');
  assert.deepEqual(await s.run.exited, { code: 0, signal: null });
  await s.startAndDraw();
  const again = s.crop('format-after-restart', button);
  assert.ok(pixelsDiffering(again, h12) < pixelsDiffering(again, h24), 'the restarted app shows 12H');
  assert.ok(pixelsDiffering(again, h12) <= 20, 'the restarted app shows the same 12H button');
});

test('8. sleep mode set for the present dims the face; 5. it and the alarms survive a restart', async () => {
  const face = { x: 120, y: 160, width: 450, height: 130 };
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  await app.sleep(500);
  const bright = mean(s.shot('before-sleep'), face);

  // An alarm as the editor offers it, then sleep mode from this minute for two hours.
  await click(place['#settings-btn']);
  await click(place['#add-alarm-btn']);
  await click(place['#save-alarm']);
  // The switch keeps the focus; the brightness slider and the two times
  // follow it in the tab order, and the panel scrolls them into view.
  await click(place['#sleep-mode-toggle + .slider']);
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const from = [pad(now.getHours()), pad(now.getMinutes())];
  const to = [pad((now.getHours() + 2) % 24), pad(now.getMinutes())];
  await s.keys('Tab');
  for (const [hour, minute] of [from, to]) {
    await s.keys('Tab');
    await s.type(hour);
    await s.keys('Right');
    await s.type(minute);
  }
  await s.keys('Tab');
  s.shot('sleep-settings');
  await click(place['#settings-btn']);
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  const dimmed = await app.waitFor(() => { const level = mean(s.shot('sleep-mode'), face); return level < bright * 0.6 && level; },
    'the face to dim', 20000);
  console.log(`face brightness (mean grey): ${bright.toFixed(3)} awake, ${dimmed.toFixed(3)} in sleep mode`);

  await click(place['#settings-btn']);
  await s.wheel(place['.settings-panel'], 4, 15);
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));  // no hover look on the row
  await app.sleep(800);
  const list = s.crop('list-before-restart', place['#alarms-list']);
  await click(place['#settings-btn']);

  assert.deepEqual(await s.quit(), { code: 0, signal: null });
  // The web view writes its storage file lazily; with the app ended it is complete.
  const sleep = JSON.parse(storedItems(s.home).sleepModeSettings);
  assert.deepEqual([sleep.enabled, sleep.autoStartTime, sleep.autoEndTime], [true, from.join(':'), to.join(':')]);
  await s.startAndDraw();
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  await app.waitFor(() => mean(s.shot('sleep-mode-after-restart'), face) < bright * 0.6, 'the face to be dim again after the restart', 20000);
  await click(place['#settings-btn']);
  x11.xdotool(d(), 'mousemove', ...at(place['.title-bar']));
  await app.sleep(800);
  assert.ok(pixelsDiffering(s.crop('list-after-restart', place['#alarms-list']), list) < 30, 'the same alarm listed after the restart');
  const alarms = JSON.parse(storedItems(s.home)[ALARMS_ITEM]);
  assert.deepEqual(alarms.map((a) => [a.time, a.repeatType, a.enabled]), [['07:00', 'recurring', true]]);
  await click(place['#settings-btn']);
});

test('8. Quit exits with status 0 and leaves no WebKit process', async () => {
  const helpers = app.descendants(s.run.child.pid);
  assert.ok(helpers.some((p) => p.comm.startsWith('WebKitWebProces')), 'a web process ran');
  await click(place['#quit-btn']);
  assert.deepEqual(await s.run.exited, { code: 0, signal: null });
  await app.waitFor(() => app.allEnded(helpers), 'the WebKit processes to end');
  s.run = null;
});
