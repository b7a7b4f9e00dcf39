'use strict';
// Runs side by side with the other files so marked (scripts/e2e.sh): it
// mostly waits for the real clock, in its own X server and home.
// The real app while a tool it started does not end: the administrator
// dialog of the helper's installation (the osascript stand-in) stays open
// until the test answers it. The clock must go on drawing and an alarm due
// meanwhile must ring; answering ends the call and the tool is reaped.
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const web = require('./support/web-process');
const storage = require('./support/local-storage');
const { placesOf, PAGE_STATES } = require('./support/layout');
const { faceBoxes, watchFace } = require('./support/face');
const { openSession } = require('./support/person');

const MINUTE = 60 * 1000;

const alive = (pid) => {
  try {
    return !/^\S+ \S+ [ZX]/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/\(.*\)/, 'c'));
  } catch {
    return false;
  }
};

// Where the settings button, the panel and the helper's Install button are,
// from the page laid out in Chromium at the window's size.
function panelPlaces() {
  return placesOf([
    [null, ['#settings-btn']],
    [PAGE_STATES.panelOpen, ['.settings-panel']],
    [PAGE_STATES.panelAtBottom, ['#install-helper-btn']],
  ]);
}

test('an administrator dialog left open freezes nothing: the clock draws and an alarm rings meanwhile', async (t) => {
  const boxes = await faceBoxes();
  const place = await panelPlaces();

  const s = await openSession('solvane-dialog-');
  t.after(() => s.stop());
  const dialog = path.join(s.home.dir, 'dialog');
  const answer = path.join(s.home.dir, 'answer');
  // The dialog stays "open" until the test answers it, then reports a cancel
  // as the real one does.
  s.program = app.appCopy(s.home, {
    osascript: `echo $$ > '${dialog}'\nfor i in $(seq 1200); do [ -e '${answer}' ] && break; sleep 0.5; done\n` +
      'echo "execution error: User canceled. (-128)" >&2\nexit 1',
  });
  // Far enough ahead for a loaded machine to open the panel and the dialog first.
  const soon = storage.soonMinute(150);
  storage.writeAlarms(s.home, [storage.alarmRecord({ time: soon.time, label: 'Meanwhile' })]);
  await s.startAndDraw();
  const face = watchFace({ display: s.display(), windowId: s.windowId, boxes, dir: s.home.dir });

  const opened = () => fs.existsSync(dialog) && fs.readFileSync(dialog, 'utf8').trim();
  await s.click(place['#settings-btn']);
  // A loaded machine may still be sliding the panel in or scrolling it: the
  // panel is scrolled and Install pressed again until the dialog opens (a
  // press while it is open does nothing).
  for (let attempt = 0; attempt < 4 && !opened(); attempt++) {
    await s.wheel(place['.settings-panel'], 5, 15);
    await s.click(place['#install-helper-btn']);
    try { await app.waitFor(opened, 'the administrator dialog', 10000); } catch { /* pressed again */ }
  }
  s.shot('dialog-left-open');
  const osascript = Number(await app.waitFor(opened, 'the administrator dialog (osascript) to open', 20000));
  assert.ok(Date.now() < soon.at, 'the dialog opened before the alarm\'s minute');

  // While it is open the clock goes on: the time row changes again and again,
  // and the alarm rings on time. A clock the dialog froze would not change
  // for as long as the dialog is open; each look allows 15 s, since this file
  // starts beside the C++ tier, the virtual machine's emulated boot and four
  // other apps, where the app may wait seconds for a core.
  const g = x11.geometry(s.display(), s.windowId);
  const timeRow = { x: g.x + 120, y: g.y + 120, width: 450, height: 150 };
  for (let i = 0; i < 3; i++) {
    assert.ok(await web.changesWithin(s.display(), timeRow, s.home.dir, 15000),
      `the clock draws while the dialog is open (${i + 1})`);
  }
  await app.waitFor(() => face.ringingLive(), `the alarm of ${soon.time} to ring`, soon.at - Date.now() + 2 * MINUTE);
  assert.ok(alive(osascript), 'the alarm rang while the dialog was still open');

  // Answering the dialog ends the call; the tool is reaped and the app lives on.
  fs.writeFileSync(answer, '');
  await app.waitFor(() => !fs.existsSync(`/proc/${osascript}`), 'the dialog\'s tool to end and be reaped', 30000);
  assert.equal(s.run.child.exitCode, null, s.run.stderr);
});
