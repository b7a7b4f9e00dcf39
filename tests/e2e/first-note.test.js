'use strict';
// The first alarm of a freshly started app, recorded from a private null
// sink: the first sound the page ever plays starts a new sound output, and
// that start-up must swallow neither the first note's attack nor its place
// on the beat. Measured before the fix: the first 70 ms of the digital beep
// lost in every run (its first interval 330 ms instead of 400 ms), and the
// gentle rise's first note opening at 94 % of its peak, a click.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { startPulse, analyse, lostAttack } = require('./support/pulse');
const { makeFakeClock } = require('./support/fake-clock');

// The digital beep: notes on steps 0, 2, 4, 5, 7, 9, 10, ... of 200 ms.
const STEP_MS = 200;
const PLANNED_STEPS = [0, 2, 4, 5, 7, 9, 10, 12, 14];
const TOLERANCE_MS = 10;

let xvfb;
let pulse;
test.before(async () => {
  xvfb = await x11.startXvfb();
  pulse = startPulse();
});
test.after(async () => {
  if (pulse) pulse.stop();
  if (xvfb) await xvfb.stop();
});

test('the first alarm of a fresh app is heard from the start of its first note, on the beat', async (t) => {
  const home = app.makeHome('solvane-first-note-');
  t.after(() => home.remove());
  // The app's wall clock is moved to just before the alarm once the page is
  // up, so the test waits seconds for its minute, not up to one. The tone's
  // timing runs on the monotonic clock, which is left alone.
  const clock = makeFakeClock(home.dir, { monotonic: false });
  const soon = storage.soonMinute(25, clock.now().getTime());
  storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'First', sound: 'digital-beep' })]);
  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: { ...pulse.env, ...clock.env } });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  await x11.waitUntilPainted(xvfb.display, () => ({ ...x11.geometry(xvfb.display, windowId), height: 300 }), home.dir);

  clock.advanceUpTo(soon.at - 6000);
  await app.waitFor(() => clock.now().getTime() > soon.at - 3000, 'shortly before the alarm', soon.at - clock.now().getTime() + 60000);
  const file = path.join(home.dir, 'first.raw');
  const recording = pulse.record(file);
  await app.waitFor(() => fs.statSync(file).size > 0, 'the recorder to run', 20000);
  // From three seconds before the minute to past the ninth note (2.8 s after
  // the first), also when the alarm comes at the end of the minute's first
  // second and a loaded machine starts the fresh app's sound output late:
  // what is judged is the notes against each other, not when they began.
  await app.sleep(3000 + 6500);
  await recording.stop();
  const sound = analyse(file);

  const notes = sound.notes.slice(0, PLANNED_STEPS.length);
  const found = `onsets ${notes.map((n) => n.onset.toFixed(3))}, openings ${notes.map((n) => n.opening)}`;
  t.diagnostic(found);
  assert.equal(notes.length, PLANNED_STEPS.length, found);
  // Where the later notes put the first one, against where it was heard.
  const expected = notes.slice(1).map((n, i) => n.onset * 1000 - PLANNED_STEPS[i + 1] * STEP_MS).sort((a, b) => a - b);
  const firstExpected = expected[Math.floor(expected.length / 2)];
  assert.ok(Math.abs(notes[0].onset * 1000 - firstExpected) <= TOLERANCE_MS,
    `first note heard at ${notes[0].onset} s, the beat puts it at ${(firstExpected / 1000).toFixed(3)} s: ${found}`);
  assert.ok(!lostAttack(notes[0]), `the first note opens with its attack: ${found}`);
});
