'use strict';
// A person sets an alarm in the real app with the mouse and keyboard, hears
// it ring, snoozes it and stops it. Effects are checked from outside: the
// page's storage file (the record as saved), the window's pixels (the list
// and the ringing time against what Chromium draws for the same state and
// for near misses; the status line against the window's own earlier
// states, since its sans-serif text is drawn with another face in Chromium),
// and the sound recorded from a private null sink. The tests share one app run and follow
// one alarm, so they run in order. The app's wall clock is moved ahead to
// just before the alarm and the end of its snooze, so the tests wait seconds
// for them, not minutes; the tone's own timing runs on the real monotonic
// clock.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { openLayout, PAGE_STATES } = require('./support/layout');
const { analyse, lostAttack } = require('./support/pulse');
const { storedItems, ALARMS_ITEM } = require('./support/local-storage');
const { openSession, pixelsDiffering, shots } = require('./support/person');
const { artifactsDir } = require('../support/artifacts.js');

const LABEL = 'Tea time';
const TONE = 'soft-piano';
const TONE_ENTRY = toneTable()[TONE];

let s; let layout; const place = {};
let alarmTime; let alarmAt; let statusNone; let statusAlarm;

// The tone table as the page defines it.
function toneTable() {
  const source = fs.readFileSync(path.join(app.ROOT, 'page', 'audio-player.js'), 'utf8');
  const literal = /const SOUNDS = (\{[\s\S]*?\n *\});/.exec(source);
  assert.ok(literal, 'the tone table in page/audio-player.js');
  return vm.runInNewContext(`(${literal[1]})`);
}

const pad = (n) => String(n).padStart(2, '0');
const hhmm = (date) => `${pad(date.getHours())}:${pad(date.getMinutes())}`;

const { panelOpen, editorOpen } = PAGE_STATES;
const ringing = () => {
  document.getElementById('alarm-notification').classList.remove('hidden');
  document.getElementById('snooze-btn').style.display = 'block';
};

const ringingShows = ([time, label]) => {
  document.getElementById('alarm-display-time').textContent = time;
  document.getElementById('alarm-display-label').textContent = label;
  document.getElementById('alarm-notification').classList.remove('hidden');
};

test.before(async () => {
  s = await openSession('solvane-alarm-', { movableWallClock: true });
  layout = await openLayout();
  Object.assign(place, await layout.boxes(null, ['#settings-btn', '.title-bar', '.next-alarm-info']));
  Object.assign(place, await layout.boxes(panelOpen, ['#add-alarm-btn', '#alarms-list']));
  const days = [1, 2, 3, 4, 5, 6, 7].map((k) => `.weekday-checkbox:nth-child(${k})`);
  Object.assign(place, await layout.boxes(editorOpen, ['#alarm-time', '#alarm-label', 'label[for="alarm-sound"]',
    '.repeat-type-btn[data-type="once"]', '#snooze-duration', '#save-alarm', ...days]));
  Object.assign(place, await layout.boxes(ringing, ['#snooze-btn', '#dismiss-btn', '#alarm-display-time']));
  await s.startAndDraw();
  statusNone = s.crop('status-none', place['.next-alarm-info']);
});

test.after(async () => {
  if (layout) await layout.close();
  if (s) await s.stop();
});

// Which of `candidates` ({ name: file }) the real window's crop `file` is
// nearest to; every candidate file shows the same region.
// `shift`: the largest sideways offset forgiven (the ringing overlay shakes).
function nearest(file, candidates, shift = 0) {
  const differing = (other) => {
    if (shift === 0) return pixelsDiffering(file, other);
    const moved = path.join(s.home.dir, 'moved.png');
    let least = Infinity;
    for (let dx = -shift; dx <= shift; dx++) {
      execFileSync('convert', [other, '-roll', `${dx >= 0 ? '+' : ''}${dx}+0`, moved]);
      least = Math.min(least, pixelsDiffering(file, moved));
    }
    return least;
  };
  const scores = Object.entries(candidates).map(([name, other]) => [name, differing(other)]);
  scores.sort((a, b) => a[1] - b[1]);
  return { name: scores[0][0], scores: Object.fromEntries(scores) };
}
// Chromium's drawing of `region` for each state: { name: [items, setup, arg] }.
async function drawn(prefix, region, states) {
  const files = {};
  for (const [name, [items, setup, arg]] of Object.entries(states)) {
    files[name] = await layout.render(items, setup, region, path.join(shots, `person-chromium-${prefix}-${name}.png`), arg);
  }
  return files;
}
const storedAlarms = () => JSON.parse(storedItems(s.home)[ALARMS_ITEM] || '[]');
const withAlarms = (alarms) => ({ [ALARMS_ITEM]: JSON.stringify(alarms) });

// A gap inside a note makes the analysis see two onsets of one pitch less
// than a step apart: they are one note, with the longer silence.
function joinSplitNotes(detected, step) {
  const joined = [];
  for (const note of detected) {
    const last = joined[joined.length - 1];
    if (last && note.onset - last.onset < step * 0.75 && Math.abs(note.frequency - last.frequency) < last.frequency * 0.02) {
      last.longest_silence_ms = Math.max(last.longest_silence_ms, 5, note.longest_silence_ms);
    } else {
      joined.push({ ...note });
    }
  }
  return joined;
}

// Records the sink while `during` runs; answers the analysis.
async function recorded(name, during) {
  const file = path.join(s.home.dir, `${name}.raw`);
  const recording = s.pulse.record(file);
  // The monitor delivers silence too: once bytes arrive, the recorder runs.
  await app.waitFor(() => fs.statSync(file).size > 0, `the recorder to run (${name})`, 20000);
  await during();
  await recording.stop();
  const result = analyse(file);
  // Kept for listening to afterwards (raw signed 16-bit mono at the sink's rate).
  fs.copyFileSync(file, path.join(artifactsDir('recordings'), `person-${name}.raw`));
  return result;
}
// The window shows the ringing overlay: its Stop button's area differs
// from the calm window's by much.
async function waitForOverlay(calm, what) {
  return app.waitFor(() => pixelsDiffering(s.crop('stop-area', place['#dismiss-btn']), calm) > place['#dismiss-btn'].width * 3,
    what, 150000);
}

test('2. an alarm set with the panel and editor is listed and named on the status line', async () => {
  // The coming minute, or the one after when too little of this one is left
  // to fill in the editor.
  const now = s.clock.now();
  alarmAt = new Date(now.getFullYear(), now.getMonth(), now.getDate(), now.getHours(), now.getMinutes() + (now.getSeconds() < 30 ? 1 : 2));
  alarmTime = hhmm(alarmAt);

  await s.click(place['#settings-btn']);
  await s.click(place['#add-alarm-btn']);
  // The time field: to its first part, then hour, Right, minute.
  await s.click(place['#alarm-time']);
  await s.keys('Left', 'Left', 'Left');
  await s.type(pad(alarmAt.getHours()));
  await s.keys('Right');
  await s.type(pad(alarmAt.getMinutes()));
  await s.click(place['#alarm-label']);
  await s.type(LABEL);
  // The sound list's label focuses the list; the arrow keys step through it.
  await s.click(place['label[for="alarm-sound"]']);
  const steps = Object.keys(toneTable()).indexOf(TONE);
  await s.keys(...Array(steps).fill('Down'));
  await s.click(place['.repeat-type-btn[data-type="once"]']);
  // New alarms start with Monday to Friday: today's day is added on a weekend.
  const today = alarmAt.getDay();
  if (today === 0 || today === 6) await s.click(place[`.weekday-checkbox:nth-child(${today + 1})`]);
  await s.click(place['#snooze-duration']);
  await s.keys('ctrl+a');
  await s.type('1');
  s.shot('editor-filled');
  await s.click(place['#save-alarm']);

  const alarms = await app.waitFor(() => { const list = storedAlarms(); return list.length ? list : null; }, 'the alarm in the storage file', 20000);
  assert.equal(alarms.length, 1);
  const [alarm] = alarms;
  assert.equal(alarm.time, alarmTime);
  assert.equal(alarm.label, LABEL);
  assert.equal(alarm.sound, TONE);
  assert.equal(alarm.repeatType, 'once');
  assert.equal(alarm.enabled, true);
  assert.deepEqual(alarm.snooze, { enabled: true, duration: 1 });
  assert.ok(alarm.days.includes(['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'][today]), 'today is one of its days');

  // The panel's list, then the status line with the panel closed.
  await app.sleep(800);
  const list = s.crop('list', place['#alarms-list']);
  const other = { ...alarm, label: 'Wake up', time: '06:15' };
  const lists = await drawn('list', place['#alarms-list'], {
    right: [withAlarms([alarm]), panelOpen], otherAlarm: [withAlarms([other]), panelOpen], none: [{}, panelOpen],
  });
  const listMatch = nearest(list, lists);
  assert.equal(listMatch.name, 'right', JSON.stringify(listMatch.scores));

  await s.click(place['#settings-btn']);
  x11.xdotool(s.display(), 'mousemove', ...s.at(place['.title-bar']));
  await app.sleep(800);
  statusAlarm = s.crop('status', place['.next-alarm-info']);
  assert.ok(pixelsDiffering(statusAlarm, statusNone) > 300, 'the status line changed from "No alarm set"');
});

test('3. it rings at its minute with the chosen tone, rising, without a click or a gap', async (t) => {
  assert.ok(alarmAt, 'the alarm was set');
  const calm = s.crop('stop-area-calm', place['#dismiss-btn']);
  // Recording from a few seconds before the minute, so its first note is in.
  s.clock.advanceUpTo(alarmAt.getTime() - 6000);
  await app.waitFor(() => s.clock.now().getTime() > alarmAt.getTime() - 4000, 'shortly before the alarm', 150000);
  let overlay;
  const sound = await recorded('ringing', async () => {
    await waitForOverlay(calm, 'the ringing overlay');
    await app.sleep(7000);
    overlay = s.shot('ringing');
  });
  assert.ok(s.clock.now().getTime() >= alarmAt.getTime(), 'not before its minute');

  const shown = s.crop('ringing-time', place['#alarm-display-time']);
  // A time none of whose digits stands where the alarm's do.
  const other = alarmTime.replace(/\d/g, (digit) => String((Number(digit) + 5) % 10));
  const displays = await drawn('ringing', place['#alarm-display-time'], {
    right: [{}, ringingShows, [alarmTime, LABEL]], otherTime: [{}, ringingShows, [other, LABEL]],
  });
  assert.ok(overlay);
  const displayMatch = nearest(shown, displays, 16);
  assert.equal(displayMatch.name, 'right', JSON.stringify(displayMatch.scores));

  const step = TONE_ENTRY.tempo / 1000;
  // The last note may be cut off by the end of the recording.
  const whole = sound.notes.filter((n) => n.onset > sound.start_seconds - 0.01 && n.onset + step < sound.seconds);
  const notes = joinSplitNotes(whole, step);
  assert.ok(notes.length >= 12, `notes heard: ${JSON.stringify(sound)}`);
  // Nothing but the tone's own attack before it: no click.
  assert.ok(sound.max_before_start < 0.003, `before the first note: ${sound.max_before_start}`);
  // The notes climb the table from its first entry, one step apart on a
  // grid that does not drift, with no gap (underrun) inside a note while
  // the overlay animates.
  const freqs = TONE_ENTRY.frequencies;
  const pitchesOff = notes.map((note, i) => [i, note.frequency, freqs[i % freqs.length]])
    .filter(([, heard, table]) => Math.abs(heard - table) >= table * 0.02);
  const intervals = notes.slice(1).map((n, i) => n.onset - notes[i].onset);
  const sorted = [...intervals].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const onTime = intervals.filter((interval) => Math.abs(interval - step) < 0.02).length / intervals.length;
  // Drift from the very first note: the sound output's start-up must not
  // swallow the start of the tone.
  const drift = notes[notes.length - 1].onset - notes[0].onset - (notes.length - 1) * step;
  const gaps = notes.filter((n) => n.longest_silence_ms >= 2);
  // Each note opens with its 20 ms attack, not part-way up it, the first
  // one included.
  const lostAttacks = notes.filter(lostAttack);
  const found = `pitches off ${JSON.stringify(pitchesOff)}; intervals ${intervals.map((x) => x.toFixed(3))}, step ${step} s; ` +
    `gaps ${gaps.map((n) => `${n.longest_silence_ms.toFixed(1)} ms at ${n.onset} s`)}; ` +
    `attacks lost ${lostAttacks.map((n) => `${n.opening.toFixed(2)} at ${n.onset} s`)}`;
  // The first notes come before any starvation can have shifted the table.
  assert.deepEqual(pitchesOff.filter(([i]) => i < 4), [], found);
  assert.ok(Math.abs(median - step) < 0.005, found);
  // A machine loaded far past its cores starves the web process's sound
  // output (measured at a load of 10 to 14 on 2 cores: gaps of 30 to 500 ms,
  // notes lost). There the rest is reported, not judged.
  const load = os.loadavg()[0];
  const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  if (load > 4 * cores) {
    t.diagnostic(`load ${load.toFixed(1)} on ${cores} cores: rhythm and gaps not judged: ${found}`);
  } else {
    assert.deepEqual(pitchesOff, [], found);
    assert.ok(onTime >= 0.7 && Math.abs(drift) < 0.05, found);
    assert.ok(gaps.length <= Math.max(1, notes.length / 10) && gaps.every((n) => n.longest_silence_ms < 50), found);
    assert.deepEqual(lostAttacks, [], found);
  }
  // The fade-in rises: the last notes are clearly louder than the first.
  const loudness = (list) => list.reduce((sum, n) => sum + n.peak, 0) / list.length;
  assert.ok(loudness(notes.slice(-4)) > 1.3 * loudness(notes.slice(0, 4)), `peaks ${notes.map((n) => n.peak.toFixed(3))}`);
  console.log(`ringing: ${notes.length} notes, median step ${median.toFixed(3)} s, ${(onTime * 100).toFixed(0)} % within 20 ms, drift ${(drift * 1000).toFixed(0)} ms, gaps ${gaps.map((n) => n.longest_silence_ms.toFixed(1))} ms, first at ${sound.start_seconds.toFixed(3)} s, peaks ${loudness(notes.slice(0, 4)).toFixed(3)} -> ${loudness(notes.slice(-4)).toFixed(3)}`);
});

test('4. Snooze silences it and shows "Snooze: 1 min", it rings a minute later, Stop silences it and removes it', async () => {
  assert.ok(alarmAt, 'the alarm rang');
  const snoozedAt = s.clock.now().getTime();
  await s.click(place['#snooze-btn']);
  x11.xdotool(s.display(), 'mousemove', ...s.at(place['.title-bar']));
  await app.sleep(1000);
  const quiet = await recorded('snoozed', () => app.sleep(2000));
  assert.ok(quiet.peak < 1e-3, `sound after Snooze: ${quiet.peak}`);
  // The page repaints after the shake has stopped, later on a loaded machine.
  const status = await app.waitFor(() => {
    const file = s.crop('snoozed-status', place['.next-alarm-info']);
    return pixelsDiffering(file, statusAlarm) > 300 && file;
  }, 'the status line to stop naming the alarm', 10000);
  assert.ok(pixelsDiffering(status, statusNone) > 300, 'the status line does not say "No alarm set"');
  // The page keeps the snooze with its due moment: one minute on.
  const snoozes = await app.waitFor(() => JSON.parse(storedItems(s.home).snoozedAlarms || 'null'),
    'the snooze in the storage file', 20000);
  assert.equal(snoozes.length, 1);
  assert.equal(snoozes[0].alarm.label, LABEL);
  const ahead = snoozes[0].dueAt - snoozedAt;
  assert.ok(ahead >= 59000 && ahead <= 62000, `snoozed for ${ahead} ms`);

  const calm = s.crop('stop-area-calm-again', place['#dismiss-btn']);
  s.clock.advanceUpTo(snoozedAt + 54000);
  await app.waitFor(() => s.clock.now().getTime() > snoozedAt + 55000, 'shortly before the snooze ends', 70000);
  const again = await recorded('rings-again', async () => {
    await waitForOverlay(calm, 'the snoozed alarm to ring again');
    await app.sleep(3000);
  });
  assert.ok(s.clock.now().getTime() - snoozedAt >= 60000, 'not before its minute of snooze');
  assert.ok(again.notes.length >= 5 && again.notes[0].frequency > TONE_ENTRY.frequencies[0] * 0.98
    && again.notes[0].frequency < TONE_ENTRY.frequencies[0] * 1.02, JSON.stringify(again.notes.slice(0, 3)));
  s.shot('rings-again');

  await s.click(place['#dismiss-btn']);
  await app.sleep(1000);
  const stopped = await recorded('stopped', () => app.sleep(2000));
  assert.ok(stopped.peak < 1e-3, `sound after Stop: ${stopped.peak}`);
  await app.waitFor(() => storedAlarms().length === 0, 'the once alarm to leave the storage file', 20000);
  x11.xdotool(s.display(), 'mousemove', ...s.at(place['.title-bar']));
  await app.sleep(800);
  assert.ok(pixelsDiffering(s.crop('status-after-stop', place['.next-alarm-info']), statusNone) < 30, 'the status line says "No alarm set" again');
  await s.click(place['#settings-btn']);
  await app.sleep(800);
  const list = s.crop('list-after-stop', place['#alarms-list']);
  const lists = await drawn('list-after-stop', place['#alarms-list'], {
    none: [{}, panelOpen], kept: [withAlarms([{ id: 'x', time: alarmTime, label: LABEL, days: ['mo'], repeatType: 'once', enabled: true }]), panelOpen],
  });
  const listMatch = nearest(list, lists);
  assert.equal(listMatch.name, 'none', JSON.stringify(listMatch.scores));
  await s.click(place['#settings-btn']);
});
