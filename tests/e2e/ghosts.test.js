'use strict';
// The real application paints no stale pixels: after the editor has been
// shown and closed, and after a real alarm has rung and been snoozed and then
// stopped, the transparent area below the clock face is as it was before.
// While an alarm rings, the shaking clock leaves no copies of its earlier
// positions at its edges, and a clock dimmed for the night looks as it does
// when painted afresh. Painting in software over a transparent window is
// where stale pixels have shown: the overlay's buttons, the editor's lower
// half and the shaking clock's smeared edges stayed drawn below the face.
const { execFileSync, spawnSync } = require('node:child_process');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { openLayout, WINDOW } = require('./support/layout');
const { makeFakeClock } = require('./support/fake-clock');
const { artifactsDir } = require('../support/artifacts.js');

const DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];
const daySelector = (code) => `.weekday-checkbox:has(input[value="${code}"])`;
let xvfb;
const place = {};
const shots = artifactsDir('screenshots');
test.before(async () => {
  xvfb = await x11.startXvfb();
  const layout = await openLayout();
  try {
    Object.assign(place, await layout.boxes(null, ['.app-container > .alarm-clock', '#settings-btn', '.colon']));
    Object.assign(place, await layout.boxes(() => {
      document.querySelector('.settings-panel').classList.add('visible');
      document.getElementById('add-alarm-btn').click();
    }, ['#add-alarm-btn', '#save-alarm', '#alarm-time', ...DAYS.map(daySelector)]));
    Object.assign(place, await layout.boxes(() => {
      document.getElementById('alarm-notification').classList.remove('hidden');
    }, ['#snooze-btn', '#dismiss-btn']));
    // The ringing clock at rest.
    Object.assign(place, await layout.boxes(() => {
      document.getElementById('alarm-notification').classList.remove('hidden');
      document.querySelector('.alarm-notification .alarm-clock').style.animation = 'none';
    }, ['.alarm-notification .alarm-clock']));
  } finally {
    await layout.close();
  }
  // Whole pixels, as screenshots are cropped.
  for (const box of Object.values(place)) {
    for (const key of ['x', 'y', 'width', 'height']) box[key] = Math.round(box[key]);
  }
});
test.after(async () => { if (xvfb) await xvfb.stop(); });

// Pixels that differ between the same area of two screenshots.
function differing(first, second, area, dir) {
  const crop = (file) => {
    const out = path.join(dir, `area-${path.basename(file)}`);
    execFileSync('convert', [file, '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage', out]);
    return out;
  };
  // compare prints the count on standard error and exits 1 when they differ.
  const result = spawnSync('compare', ['-metric', 'AE', '-fuzz', '3%', crop(first), crop(second), 'null:'],
    { encoding: 'utf8' });
  const count = /^[\d.e+]+/.exec(result.stderr.trim());
  assert.ok(count, `compare: ${result.stderr}`);
  return Number(count[0]);
}

// Starts the real app on `home`, stopped and cleaned up after test `t`, and
// waits for its window to show the painted page.
async function launchPainted(t, home, extraEnv = {}) {
  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: { NO_AT_BRIDGE: '1', ...extraEnv } });
  t.after(async () => {
    await x11.stopProcess(run.child);
    // A document portal may have mounted itself in the private runtime folder.
    spawnSync('fusermount', ['-u', path.join(home.dir, 'runtime', 'doc')]);
    home.remove();
  });
  const d = xvfb.display;
  const windowId = await app.waitFor(() => x11.findWindows(d, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  const g = x11.geometry(d, windowId);
  const region = { x: g.x, y: g.y, width: WINDOW.width, height: WINDOW.height };
  await x11.waitUntilPainted(d, { ...region, height: 300 }, home.dir);
  return { run, windowId, g, region };
}

test('the editor and the ringing overlay, shown and hidden, leave nothing below the clock face', async (t) => {
  const home = app.makeHome('solvane-ghosts-');
  // Once the alarms are set, the app's wall clock is moved to just before
  // their minute, so the test does not wait for it.
  const clock = makeFakeClock(home.dir, { monotonic: false });
  const { run, g, region } = await launchPainted(t, home, clock.env);
  const d = xvfb.display;

  const face = place['.app-container > .alarm-clock'];
  // Everything below the face, a few rows clear of its own bottom edge.
  const below = { x: 0, y: Math.ceil(face.y + face.height) + 4, width: WINDOW.width, height: 0 };
  below.height = WINDOW.height - below.y;
  const click = (box) => x11.xdotool(d, 'mousemove', g.x + box.cx, g.y + box.cy, 'click', 1);
  // Off the window, so no hover look is in the pictures.
  const away = () => x11.xdotool(d, 'mousemove', 1, 1);
  const shot = async (name) => {
    away();
    await app.sleep(1500);
    const file = path.join(shots, `ghosts-${name}.png`);
    x11.screenshot(d, region, file);
    return file;
  };
  const snoozeShown = (file) => x11.shareOfColour(file, place['#snooze-btn'], '#fa8a00', 10) > 0.3;
  const ringing = async (what) => app.waitFor(async () => snoozeShown(await shot('waiting')), what, 180000);

  const undisturbed = await shot('face');
  assert.ok(!snoozeShown(undisturbed), 'no overlay at the start');

  // Two alarms of one minute at least a minute ahead: the second rings once
  // the first is snoozed. The editor's days are Monday to Friday; the day of
  // that minute is switched on where it is not.
  const due = new Date(clock.now().getTime() + 100000);
  const hhmm = [due.getHours(), due.getMinutes()].map((n) => String(n).padStart(2, '0'));
  const addAlarm = async () => {
    click(place['#add-alarm-btn']);
    await app.sleep(1200);
    // Hours, then minutes: the time field takes each part typed.
    x11.xdotool(d, 'mousemove', g.x + place['#alarm-time'].x + 12, g.y + place['#alarm-time'].cy, 'click', 1);
    x11.xdotool(d, 'type', '--delay', '150', hhmm[0]);
    x11.xdotool(d, 'key', 'Right');
    x11.xdotool(d, 'type', '--delay', '150', hhmm[1]);
    if (due.getDay() === 0 || due.getDay() === 6) click(place[daySelector(DAYS[due.getDay()])]);
    await app.sleep(300);
  };
  click(place['#settings-btn']);
  await app.sleep(800);
  await addAlarm();
  const editor = await shot('editor-open');
  assert.ok(differing(undisturbed, editor, below, home.dir) > 10000, 'the open editor covers the area below the face');
  click(place['#save-alarm']);
  await app.sleep(800);
  await addAlarm();
  click(place['#save-alarm']);
  await app.sleep(800);
  click(place['#settings-btn']);
  const closed = await shot('editor-closed');
  assert.equal(differing(undisturbed, closed, below, home.dir), 0, 'below the face after the editor closed');

  clock.advanceUpTo(new Date(due).setSeconds(0, 0) - 5000);
  await ringing(`the first alarm to ring at ${hhmm.join(':')}`);
  // The strip left of the ringing clock at rest, below the face: the shake
  // covers it in one of its four poses (5 px to the left) and leaves it
  // bare in the other three. A pose that stays drawn there after the clock
  // has moved on keeps it covered.
  const rest = place['.alarm-notification .alarm-clock'];
  const strip = { x: 0, y: below.y, width: rest.x - 1, height: rest.y + rest.height - 20 - below.y };
  assert.ok(strip.width >= 3 && strip.height >= 40, `room beside the ringing clock: ${JSON.stringify(strip)}`);
  // Pictures apart by a random share of the shake's half-second cycle, so
  // that each falls on a pose of its own, not on the one before.
  const pictures = [];
  for (let i = 0; i < 24; i++) {
    const file = path.join(home.dir, `shake-${i}.png`);
    x11.screenshot(d, region, file);
    pictures.push(file);
    await app.sleep(Math.random() * 500);
  }
  const covered = pictures.map((file) => differing(undisturbed, file, strip, home.dir));
  const bare = covered.filter((count) => count === 0).length;
  t.diagnostic(`pixels covered beside the shaking clock, picture by picture: ${covered}`);
  assert.ok(bare < covered.length, `the shake reaches the strip left of the clock: ${covered}`);
  // Bare in about three pictures of four; the build that smeared left it
  // bare in one to three of 24.
  assert.ok(bare >= covered.length / 3, `the strip left of the shaking clock is bare in a third of the pictures at least: ${covered}`);
  click(place['#snooze-btn']);
  await ringing('the second alarm of that minute to ring');
  click(place['#dismiss-btn']);
  const stopped = await shot('stopped');
  assert.ok(!snoozeShown(stopped), 'Stop hid the overlay');
  assert.equal(differing(undisturbed, stopped, below, home.dir), 0, 'below the face after Snooze and then Stop');
  assert.equal(run.child.exitCode, null);
});

test('a clock that dims for the night keeps no trace of its brighter frames', async (t) => {
  const home = app.makeHome('solvane-dimmed-');
  // Sleep mode from an hour ago to an hour ahead: the clock dims at start.
  const hhmm = (offsetMs) => {
    const at = new Date(Date.now() + offsetMs);
    return [at.getHours(), at.getMinutes()].map((n) => String(n).padStart(2, '0')).join(':');
  };
  storage.writeAlarms(home, [storage.alarmRecord({ time: hhmm(-7200000), label: 'Past' })], {
    sleepModeSettings: JSON.stringify({ enabled: true, brightness: 20, autoStartTime: hhmm(-3600000),
      autoEndTime: hhmm(3600000), isActive: false }),
  });
  // The app's wall clock is moved to just before a minute, so the digits
  // change while the clock is dimmed: the dimmed housing is repainted whole
  // then, over its own soft edges.
  const clock = makeFakeClock(home.dir, { monotonic: false });
  const { run, windowId, region } = await launchPainted(t, home, clock.env);
  const d = xvfb.display;
  // The dimming's one-second transition is over.
  await app.sleep(3000);
  const minute = new Date(clock.now().getTime() + 60000).setSeconds(0, 0);
  clock.advanceUpTo(minute - 3000);
  await app.waitFor(() => clock.now().getTime() > minute + 3000, 'the minute to turn', 15000);
  const dimmed = path.join(shots, 'ghosts-dimmed.png');
  x11.screenshot(d, region, dimmed);
  // A window of a new size is painted whole into a new store.
  x11.xdotool(d, 'windowsize', windowId, WINDOW.width, WINDOW.height - 1);
  await app.sleep(500);
  x11.xdotool(d, 'windowsize', windowId, WINDOW.width, WINDOW.height);
  await app.sleep(1500);
  const fresh = path.join(shots, 'ghosts-dimmed-fresh.png');
  x11.screenshot(d, region, fresh);
  // The wooden side panel, bright when not dimmed.
  assert.ok(x11.pixel(dimmed, 17, 100).every((level) => level < 80), 'the clock is dimmed');
  // Everything below the blinking colon and its glow, which differ from
  // picture to picture.
  const colon = place['.colon'];
  const below = { x: 0, y: Math.ceil(colon.y + colon.height) + 30, width: WINDOW.width, height: 0 };
  below.height = WINDOW.height - below.y;
  assert.equal(differing(dimmed, fresh, below, home.dir), 0, 'the dimmed clock against the same clock painted afresh');
  assert.equal(run.child.exitCode, null);
});
