'use strict';
// The real app's keep-awake holds when the app goes away: no hold may
// outlive it, however it ends.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

const alive = (pid) => {
  try { return !/^\S+ \S+ [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/\(.*\)/, 'c')); } catch { return false; }
};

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
  const binary = app.appCopy(home);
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
