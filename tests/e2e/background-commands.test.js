'use strict';
// The real app, whose tools misbehave on purpose: an administrator dialog
// (the osascript stand-in) that stays open, and keep-awake holds whose app
// goes away. The clock must go on drawing and ringing meanwhile, and no hold
// may outlive the app or the person's "off".
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const web = require('./support/web-process');
const storage = require('./support/local-storage');
const { openLayout } = require('./support/layout');
const { faceBoxes, watchFace } = require('./support/face');
const { artifactsDir } = require('../support/artifacts.js');

const shots = artifactsDir('screenshots');

const MINUTE = 60 * 1000;

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

// The app with its resources copied beside it, so that its stand-ins can be
// swapped for misbehaving ones.
function appCopy(home, standIns = {}) {
  const dir = path.join(home.dir, 'app');
  fs.mkdirSync(dir);
  fs.copyFileSync(app.binary('solvane'), path.join(dir, 'solvane'));
  fs.chmodSync(path.join(dir, 'solvane'), 0o755);
  for (const sub of ['helpers', 'stand-ins']) fs.cpSync(app.binary(sub), path.join(dir, sub), { recursive: true });
  for (const [name, body] of Object.entries(standIns)) {
    fs.writeFileSync(path.join(dir, 'stand-ins', name), `#!/bin/bash\n${body}\n`, { mode: 0o755 });
  }
  return path.join(dir, 'solvane');
}

const alive = (pid) => {
  try { return !/^\S+ \S+ [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/\(.*\)/, 'c')); } catch { return false; }
};

test('an administrator dialog left open freezes nothing: the clock draws and an alarm rings meanwhile', async (t) => {
  const boxes = await faceBoxes();
  const layout = await openLayout();
  const place = {};
  try {
    Object.assign(place, await layout.boxes(null, ['#settings-btn']));
    Object.assign(place, await layout.boxes(() => document.querySelector('.settings-panel').classList.add('visible'),
      ['.settings-panel']));
    Object.assign(place, await layout.boxes(() => {
      const panel = document.querySelector('.settings-panel');
      panel.classList.add('visible');
      panel.scrollTop = panel.scrollHeight;
    }, ['#install-helper-btn']));
  } finally {
    await layout.close();
  }

  const home = app.makeHome('solvane-background-');
  t.after(() => home.remove());
  const dialog = path.join(home.dir, 'dialog');
  const answer = path.join(home.dir, 'answer');
  // The dialog stays "open" until the test answers it, then reports a cancel.
  const binary = appCopy(home, {
    osascript: `echo $$ > '${dialog}'\nfor i in $(seq 600); do [ -e '${answer}' ] && break; sleep 0.5; done\n` +
      'echo "execution error: User canceled. (-128)" >&2\nexit 1',
  });
  // Far enough ahead for a loaded machine to open the panel and the dialog first.
  const soon = storage.soonMinute(150);
  storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'Meanwhile' })]);

  const run = app.launch(binary, { display: xvfb.display, home });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  const face = watchFace({ display: xvfb.display, windowId, boxes, dir: home.dir });
  await app.waitFor(() => face.overlayAbsent(), 'the clock face');

  const g = x11.geometry(xvfb.display, windowId);
  const click = async (box) => {
    x11.xdotool(xvfb.display, 'mousemove', g.x + Math.round(box.cx), g.y + Math.round(box.cy), 'click', '1');
    await app.sleep(500);
  };
  const opened = () => fs.existsSync(dialog) && fs.readFileSync(dialog, 'utf8').trim();
  // The panel, once open, fills the window below the face, which is
  // otherwise transparent (one colour on a bare X screen).
  const below = { x: g.x + 40, y: g.y + 420, width: 620, height: 200 };
  for (let attempt = 0; attempt < 4 && x11.distinctColours(xvfb.display, below, home.dir) < 10; attempt++) {
    await click(place['#settings-btn']);
    await app.sleep(2000);  // the panel slides in
  }
  // A loaded machine may still be scrolling: the button is pressed again
  // until the dialog opens (a press while it is open does nothing).
  for (let attempt = 0; attempt < 3 && !opened(); attempt++) {
    x11.xdotool(xvfb.display, 'mousemove', g.x + Math.round(place['.settings-panel'].cx), g.y + Math.round(place['.settings-panel'].cy));
    for (let i = 0; i < 15; i++) x11.xdotool(xvfb.display, 'click', '5');
    await app.sleep(1500);
    await click(place['#install-helper-btn']);
    try { await app.waitFor(opened, 'the administrator dialog', 10000); } catch { /* pressed again */ }
  }
  x11.screenshot(xvfb.display, { x: g.x, y: g.y, width: 700, height: 650 }, path.join(shots, 'background-dialog-open.png'));
  const osascript = Number(await app.waitFor(opened, 'the administrator dialog (osascript) to open', 20000));
  assert.ok(Date.now() < soon.at, 'the dialog opened before the alarm\'s minute');

  // While it is open the clock goes on: the time row changes again and again,
  // and the alarm rings on time.
  const timeRow = { x: g.x + 120, y: g.y + 120, width: 450, height: 150 };
  for (let i = 0; i < 3; i++) {
    assert.ok(await web.changesWithin(xvfb.display, timeRow, home.dir, 5000), `the clock draws while the dialog is open (${i + 1})`);
  }
  await app.waitFor(() => face.ringingLive(), `the alarm of ${soon.time} to ring`, soon.at - Date.now() + 2 * MINUTE);
  assert.ok(alive(osascript), 'the alarm rang while the dialog was still open');

  // Answering the dialog ends the call; the tool is reaped.
  fs.writeFileSync(answer, '');
  await app.waitFor(() => !fs.existsSync(`/proc/${osascript}`), 'the dialog\'s tool to end and be reaped', 30000);
  assert.equal(run.child.exitCode, null, run.stderr);
});

// What holds the X screen saver off: its timeout is 0 while a hold runs.
const saverTimeout = () => Number(/timeout:\s+(\d+)/.exec(execFileSync('xset', ['q'],
  { env: { ...process.env, DISPLAY: xvfb.display }, encoding: 'utf8' }))[1]);

// The app's keep-awake holds: caffeinate -d processes that name `pid`.
function holdsOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const i = argv.findIndex((a) => path.basename(a) === 'caffeinate');
      if (i !== -1 && argv[i + 1] === '-d' && argv.slice(i).join(' ').endsWith(`-w ${pid}`)) found.push(Number(entry));
    } catch { /* ended meanwhile */ }
  }
  return found;
}

test('the keep-awake hold ends with the app, after Quit and after SIGKILL', async (t) => {
  const home = app.makeHome('solvane-hold-');
  t.after(() => home.remove());
  storage.writeItems(home, { preventSleepEnabled: 'true' });
  const binary = appCopy(home);
  assert.notEqual(saverTimeout(), 0, 'the screen saver is on before');

  for (const ending of ['Quit', 'SIGKILL']) {
    const run = app.launch(binary, { display: xvfb.display, home });
    t.after(() => x11.stopProcess(run.child));
    const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
    const hold = await app.waitFor(() => holdsOf(run.child.pid)[0], `the hold (${ending})`, 30000);
    await app.waitFor(() => saverTimeout() === 0, 'the screen saver to be held off');
    // The stand-in holds through a program of its own (tail watching the app).
    await app.waitFor(() => app.descendants(hold).some((p) => p.comm === 'tail'), 'the hold\'s watcher', 30000);
    const tree = [hold, ...app.descendants(hold).map((p) => p.pid)];

    if (ending === 'Quit') {
      const g = x11.geometry(xvfb.display, windowId);
      x11.xdotool(xvfb.display, 'mousemove', g.x + 350, g.y + 40, 'key', 'ctrl+q');
      assert.deepEqual(await run.exited, { code: 0, signal: null });
    } else {
      run.child.kill('SIGKILL');
      assert.deepEqual(await run.exited, { code: null, signal: 'SIGKILL' });
    }
    await app.waitFor(() => tree.every((pid) => !alive(pid)), `every process of the hold to end after ${ending}`, 30000);
    await app.waitFor(() => saverTimeout() !== 0, `the screen saver to be given back after ${ending}`, 30000);
  }
});
