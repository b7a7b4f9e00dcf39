'use strict';
// Runs side by side with the other files so marked (scripts/e2e.sh): it
// mostly waits for the real clock, in its own X server and home.
// The page's process killed while an alarm rings and again while it is
// snoozed, in the real app on the real clock: the reloaded page rings again,
// and the snooze rings at its due time, not at once and not never.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const web = require('./support/web-process');
const storage = require('./support/local-storage');
const { faceBoxes, watchFace } = require('./support/face');

// Generous limits: the machine may be loaded; none of them is a speed goal.
const MINUTE = 60 * 1000;

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

test('a ringing alarm rings again after its page crashes, and a crash during its snooze keeps the snooze', async (t) => {
  const boxes = await faceBoxes();
  const home = app.makeHome('solvane-ringing-crash-');
  t.after(() => home.remove());
  const soon = storage.soonMinute();
  storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'Wake', snooze: { enabled: true, duration: 1 } })]);

  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  const face = watchFace({ display: xvfb.display, windowId, boxes, dir: home.dir });
  await app.waitFor(() => face.overlayAbsent(), 'the clock face');
  assert.ok(face.noticeAbsent(), 'storage that can be written shows no notice');
  assert.ok(Date.now() < soon.at, 'the app was up before the alarm\'s minute');

  await app.waitFor(() => face.ringingLive(), `the alarm of ${soon.time} to ring`, soon.at - Date.now() + 2 * MINUTE);

  // Killed while ringing: the reloaded page rings again.
  const killedRinging = web.killWebProcess(run.child.pid);
  await web.waitForWebProcessOtherThan(run.child.pid, killedRinging, 'a new web process after the crash while ringing');
  await app.waitFor(() => face.ringingLive(), 'the alarm to ring again after the crash', 2 * MINUTE);

  // Snoozed for a minute through the button, then killed: the new page stays
  // quiet until the snooze is due, then rings.
  face.click(boxes.snooze);
  const snoozedAt = Date.now();
  await app.waitFor(() => face.overlayAbsent(), 'the overlay to close on Snooze');
  const killedSnoozed = web.killWebProcess(run.child.pid);
  await web.waitForWebProcessOtherThan(run.child.pid, killedSnoozed, 'a new web process after the crash while snoozed');
  // The time row with its digits and blinking colon.
  const g = x11.geometry(xvfb.display, windowId);
  const timeRow = { x: g.x + 120, y: g.y + 120, width: 450, height: 150 };
  await app.waitFor(() => web.changesWithin(xvfb.display, timeRow, home.dir, 2000), 'the reloaded clock to run');
  assert.ok(Date.now() < snoozedAt + MINUTE - 5000, 'the page came back well before the snooze is due');
  assert.ok(face.overlayAbsent(), 'the reloaded page does not ring the snoozed alarm at once');
  // The app keeps the snooze in the database the test wrote the alarm into,
  // in the same form.
  const kept = await app.waitFor(() => storage.readItems(storage.databaseFile(home)).snoozedAlarms,
    'the snooze in local storage');
  assert.deepEqual(JSON.parse(kept).map((entry) => entry.alarm.label), ['Wake']);

  await app.waitFor(() => face.ringingLive(), 'the snooze to ring', 3 * MINUTE);
  assert.ok(Date.now() >= snoozedAt + MINUTE - 1000, 'the snooze rang at its due time, not before');
  assert.equal(run.child.exitCode, null, 'the app kept running');

  face.click(boxes.stop);
  await app.waitFor(() => face.overlayAbsent(), 'the overlay to close on Stop');
});
