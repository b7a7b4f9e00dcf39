'use strict';
// Runs side by side with the other files so marked (scripts/e2e.sh): it
// mostly waits for the real clock, in its own X server and home.
// Alarms on storage the app cannot write, in the real app: the data folder
// on a read-only mount (which root cannot write either), on a full disk, and
// read-only with no room left in the runtime folder for the private copy.
// Each run gets a private mount namespace, so nothing outside it changes.
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { faceBoxes, watchFace } = require('./support/face');

const MINUTE = 60 * 1000;

let xvfb;
let boxes;
test.before(async () => {
  xvfb = await x11.startXvfb();
  boxes = await faceBoxes();
});
test.after(async () => { if (xvfb) await xvfb.stop(); });

// Shell lines run as root in the new namespace before the app starts, given
// the data folder ($1), a folder holding what belongs in it ($2) and the
// runtime folder ($4). The private copy goes to the runtime folder, or to the
// temporary folder when that is full.
const readOnlyMount = 'mount --bind "$2" "$1" && mount -o remount,bind,ro "$1"';
const CASES = [
  { name: 'a read-only mount', setup: readOnlyMount, copiedTo: 'runtime' },
  {
    name: 'a full disk',
    // Filled to the last block; the filler's own error is the point.
    setup: 'mount -t tmpfs -o size=512k,mode=0700 tmpfs "$1" && cp -a "$2/." "$1/" && ' +
      '{ dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true; }',
    copiedTo: 'runtime',
  },
  {
    name: 'a read-only mount with the runtime folder full',
    setup: `${readOnlyMount} && mount -t tmpfs -o size=64k,mode=0700 tmpfs "$4" && ` +
      '{ dd if=/dev/zero of="$4/filler" bs=4k 2>/dev/null || true; }',
    copiedTo: 'tmp',
  },
];

for (const c of CASES) {
  test(`storage on ${c.name}: the alarms load and ring, and the notice says changes are not kept`, async (t) => {
    const home = app.makeHome('solvane-read-only-');
    t.after(() => home.remove());
    const soon = storage.soonMinute(30);
    const alarm = storage.alarmRecord({ time: soon.time, label: 'Kept' });
    // The database is written beside the data folder and put in place by the
    // namespace's set-up, as a cleanly closed one: no -wal or -shm file.
    const stage = path.join(home.dir, 'stage');
    const file = storage.writeAlarms({ env: { XDG_DATA_HOME: stage } }, [alarm]);
    const staged = path.join(stage, 'solvane');
    assert.deepEqual(fs.readdirSync(path.dirname(file)), [storage.DATABASE]);
    const data = storage.dataFolder(home);
    fs.mkdirSync(data, { recursive: true });

    const tmp = path.join(home.dir, 'tmp');
    fs.mkdirSync(tmp);

    const script = `set -e; ${c.setup}; exec "$3"`;
    const run = app.launch('/usr/bin/unshare', {
      display: xvfb.display, home, extraEnv: { TMPDIR: tmp },
      args: ['--mount', '--propagation', 'private', 'sh', '-c', script, 'sh', data, staged, app.binary('solvane'),
        home.env.XDG_RUNTIME_DIR],
    });
    t.after(() => x11.stopProcess(run.child));
    const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0],
      'the Solvane window');
    const face = watchFace({ display: xvfb.display, windowId, boxes, dir: home.dir });
    await app.waitFor(() => face.noticeShown(), 'the notice that changes cannot be saved');
    assert.ok(Date.now() < soon.at, 'the app was up before the alarm\'s minute');
    assert.ok(face.overlayAbsent(), 'not ringing before its minute');
    // WebKit reads a private copy while the app runs. (A runtime folder
    // mounted full inside the namespace is seen empty from here.)
    const copiesIn = c.copiedTo === 'tmp' ? tmp : home.env.XDG_RUNTIME_DIR;
    const copies = () => fs.readdirSync(copiesIn).filter((name) => name.startsWith('solvane-storage-'));
    assert.equal(copies().length, 1);

    await app.waitFor(() => face.ringingLive(), `the alarm of ${soon.time} to ring`, soon.at - Date.now() + 2 * MINUTE);
    face.click(boxes.stop);
    await app.waitFor(() => face.overlayAbsent(), 'the overlay to close on Stop');

    await x11.stopProcess(run.child);
    const ended = await run.exited;
    const left = copies().map((name) => [name, fs.readdirSync(path.join(copiesIn, name), { recursive: true })]);
    assert.deepEqual(left, [], `the private copy goes with the app (it ended with ${JSON.stringify(ended)}; ` +
      `its last words: ${run.stderr.slice(-2000)})`);
  });
}
