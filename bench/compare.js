'use strict';
// Side-by-side figures for this build, a previous build, a bare WebKitGTK
// window and GNOME Clocks, in one run on one private X display and sound
// server:
//
//   node bench/compare.js --current BUILD --previous BUILD [--clocks FILE]
//     [--idle S] [--ring S] [--rounds N] [--long-ring MINUTES]
//
// For each program and round: start to DOMContentLoaded (the WebKit ones),
// to the first painted window and (the two apps) to the painted clock, the
// process tree's PSS after a settle, idle CPU, thread wakeups and frames per
// second over --idle seconds, then (the two apps only) while a real alarm
// rings (put in the app's own storage before it starts, due in the first
// whole minute after the idle window): the tree's CPU, the X server's and
// the frames per second over --ring seconds, and the recorded tone's
// note-onset jitter against its 500 ms beat and its dropouts. Painting is
// seen from the X server (bench/first_paint), frames are counted from its
// damage reports (bench/frame_counter), so every program is measured the
// same way. --long-ring then rings this build for that many minutes and
// compares its tree's PSS and its tone at the first minute and at the last.
// Figures only, no pass/fail; bench/README.md says what each row means.
// bench/compare.sh builds the previous build and calls this.
const fs = require('node:fs');
const path = require('node:path');
const { execFile } = require('node:child_process');
const x11 = require('../tests/e2e/support/x11');
const app = require('../tests/e2e/support/app');
const { openLayout, WINDOW } = require('../tests/e2e/support/layout');
const { startPulse, analyse, lostAttack } = require('../tests/e2e/support/pulse');
const storage = require('../tests/e2e/support/local-storage');

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, word, i, all) =>
  (word.startsWith('--') ? [...pairs, [word.slice(2), all[i + 1]]] : pairs), []));
const IDLE_S = Number(args.idle || 30);
const RING_S = Number(args.ring || 20);
const ROUNDS = Number(args.rounds || 1);
const LONG_RING_MIN = Number(args['long-ring'] || 0);
const TONE_S = 20;  // each recording of the long ring
const SETTLE_S = 8;
const BEAT_MS = 500;  // the default tone's note spacing
const CLK_TCK = 100;

// A process and all its descendants.
const treePids = (pid) => [pid, ...app.descendants(pid).map((child) => child.pid)];
function treeTicks(pid) {
  const read = (p) => {
    try {
      const fields = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      return Number(fields[11]) + Number(fields[12]);
    } catch { return 0; }
  };
  return treePids(pid).reduce((sum, p) => sum + read(p), 0);
}
// Context switches of each thread in the tree, by thread id: on this kind of
// machine a thread's wakeup costs far more than the little work most idle
// wakeups do, and the count varies much less between rounds than the CPU
// time. A thread that ends within the window takes its count with it.
function treeSwitches(pid) {
  const counts = new Map();
  for (const p of treePids(pid)) {
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${p}/task`); } catch { continue; }
    for (const task of tasks) {
      try {
        const status = fs.readFileSync(`/proc/${p}/task/${task}/status`, 'utf8');
        let sum = 0;
        for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) sum += Number(m[1]);
        counts.set(task, sum);
      } catch { /* ended */ }
    }
  }
  return counts;
}
function wakeupsPerSecond(before, after, seconds) {
  let sum = 0;
  for (const [task, count] of after) sum += count - (before.get(task) || 0);
  return sum / seconds;
}
function treePssMb(pid) {
  let kb = 0;
  for (const p of treePids(pid)) {
    try { kb += Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8'))[1]); } catch { /* gone */ }
  }
  return kb / 1024;
}
// Frames the window shows over `seconds`, counted by bench/frame_counter
// from the X server's damage reports, per second.
function framesPerSecond(counter, display, windowId, seconds) {
  return new Promise((resolve) => {
    execFile(counter, [String(windowId), String(seconds)], { env: { ...process.env, DISPLAY: display } }, (error, stdout) => {
      const found = /^frames \d+ ([\d.]+)/.exec(stdout || '');
      resolve(error || !found ? NaN : Number(found[1]));
    });
  });
}
// Ends a program and whatever of its tree outlives it (a web process an
// older build leaves running would eat into the next program's figures).
async function stopTree(child) {
  const others = app.descendants(child.pid).map((descendant) => descendant.pid);
  await x11.stopProcess(child);
  await app.sleep(300);
  for (const pid of others) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* ended with the program */ }
  }
}

async function cpuShare(pids, seconds) {
  const before = pids.map(treeTicks);
  await app.sleep(seconds * 1000);
  return pids.map((pid, i) => 100 * (treeTicks(pid) - before[i]) / CLK_TCK / seconds);
}

// Onsets against the nearest point of a grid of the beat, the grid placed
// at the median offset: the 99th percentile of the distance, and the gaps
// (intervals of more than one and a half beats). A note already sounding
// when the recording began has no onset in it (its start was not recorded)
// and is left out: counted, it stood up to half a beat off the grid. Dropouts
// are notes with a run of digital silence inside them or that lost the start
// of their attack (an underrun's click).
const NOTE_ATTACK_MS = 20;
function jitter(notes) {
  const heard = notes.filter((n) => n.onset * 1000 > NOTE_ATTACK_MS);
  const onsets = heard.map((n) => n.onset * 1000);
  const dropouts = heard.filter((n) => n.longest_silence_ms > 1 || lostAttack(n)).length;
  if (onsets.length < 4) return { p50: NaN, p99: NaN, gaps: NaN, dropouts, notes: onsets.length };
  const k = onsets.map((t) => Math.round((t - onsets[0]) / BEAT_MS));
  const offsets = onsets.map((t, i) => t - k[i] * BEAT_MS).sort((a, b) => a - b);
  const origin = offsets[Math.floor(offsets.length / 2)];
  const dev = onsets.map((t, i) => Math.abs(t - origin - k[i] * BEAT_MS)).sort((a, b) => a - b);
  let gaps = 0;
  for (let i = 1; i < onsets.length; i++) if (onsets[i] - onsets[i - 1] > 1.5 * BEAT_MS) gaps += 1;
  const at = (q) => dev[Math.min(dev.length - 1, Math.floor(q * dev.length))];
  return { p50: at(0.5), p99: at(0.99), gaps, dropouts, notes: onsets.length };
}

// Starts bench/first_paint on the process's window: resolves to
// { name: seconds since the epoch } for each check met.
function watchPainting(tool, display, pid, checks, saveDir) {
  const specs = Object.entries(checks).map(([name, c]) =>
    (c.box ? `${name}:${c.colours}:${c.box.x},${c.box.y},${c.box.width},${c.box.height}` : `${name}:${c.colours}`));
  return new Promise((resolve) => {
    execFile(tool, [String(pid), ...specs, '--save', saveDir, '--limit', '90'],
      { env: { ...process.env, DISPLAY: display } }, (error, stdout) => {
        resolve(Object.fromEntries([...(stdout || '').matchAll(/^painted (\S+) ([\d.]+)/gm)].map((m) => [m[1], Number(m[2])])));
      });
  });
}

// What a subject's window shows once painted: any program's window, its own
// drawing (a window mapped but not drawn yet is one colour); the apps' clock,
// the hour digits drawn in the typeface (before that their box holds only the
// face's plain background and the colon's glow does not reach it).
const WINDOW_COLOURS = 32;
const CLOCK_COLOURS = 24;

// The figures of one program in one round. `ring` for the apps.
async function measure(subject, { display, xvfbPid, pulse, place, tools, saveDir }) {
  const { name, file, ring, webkit } = subject;
  const home = app.makeHome('solvane-bench-');
  if (ring) {
    // An alarm in the app's own storage, due in the first whole minute after
    // the idle window: the same for every build, whatever its editor looks like.
    const soon = storage.soonMinute(SETTLE_S + IDLE_S + 15);
    storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'Bench' })]);
  }
  const started = Date.now();
  const run = app.launch(file, { display, home, extraEnv: { ...pulse.env, NO_AT_BRIDGE: '1', SHELL_REPORT_TIMING: '1' } });
  const checks = { window: { colours: WINDOW_COLOURS } };
  if (ring) checks.clock = { colours: CLOCK_COLOURS, box: place.hours };
  const painting = watchPainting(tools.firstPaint, display, run.child.pid, checks, saveDir);
  const out = { name };
  try {
    if (webkit) {
      const ready = await app.waitFor(() => /shell-timing: DOMContentLoaded ([\d.]+)/.exec(run.stderr), `${name}: DOMContentLoaded`);
      out.domReady = Number(ready[1]) - started / 1000;
    }
    const painted = await painting;
    out.paintedWindow = painted.window - started / 1000;
    if (ring) out.painted = painted.clock - started / 1000;
    const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, ring ? '^Solvane$' : '.')[0], `${name}: its window`);
    const g = x11.geometry(display, windowId);
    await app.sleep(Math.max(0, SETTLE_S * 1000 - (Date.now() - started)));
    out.pss = treePssMb(run.child.pid);
    const switchesBefore = treeSwitches(run.child.pid);
    [[out.idle], out.idleFps] = await Promise.all([cpuShare([run.child.pid], IDLE_S),
      framesPerSecond(tools.frameCounter, display, windowId, IDLE_S)]);
    out.idleWakeups = wakeupsPerSecond(switchesBefore, treeSwitches(run.child.pid), IDLE_S);
    if (ring) {
      await waitForRinging(display, g, place, home.dir, name);
      await app.sleep(2000);
      const wav = path.join(home.dir, 'tone.raw');
      const recording = pulse.record(wav);
      [[out.ringing, out.xserver], out.ringFps] = await Promise.all([cpuShare([run.child.pid, xvfbPid], RING_S),
        framesPerSecond(tools.frameCounter, display, windowId, RING_S)]);
      await recording.stop();
      Object.assign(out, jitter(analyse(wav).notes));
    }
  } finally {
    await stopTree(run.child);
    try { home.remove(); } catch { /* a mount still going away */ }
  }
  return out;
}

async function waitForRinging(display, g, place, dir, name) {
  const shotFile = path.join(dir, 'ring.png');
  await app.waitFor(() => {
    x11.screenshot(display, { x: g.x, y: g.y, width: WINDOW.width, height: WINDOW.height }, shotFile);
    return x11.shareOfColour(shotFile, place['#snooze-btn'], '#fa8a00', 10) > 0.3;
  }, `${name}: the alarm to ring`, 180000);
}

// The tone recorded for TONE_S seconds from now: its jitter figures.
async function toneNow(pulse, dir) {
  const wav = path.join(dir, `tone-${Date.now()}.raw`);
  const recording = pulse.record(wav);
  await app.sleep(TONE_S * 1000);
  await recording.stop();
  const figures = jitter(analyse(wav).notes);
  fs.rmSync(wav, { force: true });
  return figures;
}

// This build ringing for LONG_RING_MIN minutes: PSS of the tree and the tone
// at its first minute and at its last, the tree's CPU over the whole ring.
async function longRing(file, { display, pulse, place }) {
  const home = app.makeHome('solvane-bench-');
  const soon = storage.soonMinute(SETTLE_S + 15);
  storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'Bench' })]);
  const run = app.launch(file, { display, home, extraEnv: { ...pulse.env, NO_AT_BRIDGE: '1' } });
  const out = {};
  try {
    const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Solvane$')[0], 'long ring: the window');
    await waitForRinging(display, x11.geometry(display, windowId), place, home.dir, 'long ring');
    const rang = Date.now();
    const ticks = treeTicks(run.child.pid);
    const at = (minute) => app.sleep(Math.max(0, rang + minute * 60000 - Date.now()));
    await at(1);
    out.pssFirst = treePssMb(run.child.pid);
    out.toneFirst = await toneNow(pulse, home.dir);
    const trace = [out.pssFirst];
    for (let minute = 2; minute < LONG_RING_MIN; minute++) {
      await at(minute);
      trace.push(treePssMb(run.child.pid));
    }
    await at(LONG_RING_MIN - TONE_S / 60);
    out.toneLast = await toneNow(pulse, home.dir);
    out.pssLast = treePssMb(run.child.pid);
    trace.push(out.pssLast);
    out.pssMax = Math.max(...trace);
    out.cpu = 100 * (treeTicks(run.child.pid) - ticks) / CLK_TCK / ((Date.now() - rang) / 1000);
  } finally {
    await stopTree(run.child);
    try { home.remove(); } catch { /* a mount still going away */ }
  }
  return out;
}

// Starts a program once, unmeasured, until its window is up. The first start
// of a fresh build, or the one right after Chromium laid out the page, reads
// its files from disk and waits for the machine to settle: in the first round
// that counted against whichever program went first (in one series, 0.89 s
// to DOMContentLoaded against 0.72 to 0.77 s for the same build's next five).
async function warmUp({ name, file }, display) {
  const home = app.makeHome('solvane-bench-');
  const run = app.launch(file, { display, home, extraEnv: { NO_AT_BRIDGE: '1' } });
  try {
    await app.waitFor(() => x11.findWindows(display, run.child.pid, '.')[0], `${name}: its window (warming up)`);
    await app.sleep(1000);
  } finally {
    await stopTree(run.child);
    try { home.remove(); } catch { /* a mount still going away */ }
  }
}

async function main() {
  const builds = { current: path.resolve(args.current || 'build'), previous: path.resolve(args.previous || '') };
  const clocks = args.clocks || '/usr/bin/gnome-clocks';
  const tools = {
    frameCounter: path.join(builds.current, 'bench', 'frame_counter'),
    firstPaint: path.join(builds.current, 'bench', 'first_paint'),
  };
  const saveDir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'solvane-bench-paint-'));
  const xvfb = await x11.startXvfb();
  const pulse = startPulse();
  const place = {};
  const layout = await openLayout();
  try {
    Object.assign(place, await layout.boxes(() => document.getElementById('alarm-notification').classList.remove('hidden'), ['#snooze-btn']));
    Object.assign(place, await layout.boxes(null, ['.digit-group.hours']));
  } finally { await layout.close(); }
  for (const box of Object.values(place)) for (const key of ['x', 'y', 'width', 'height']) box[key] = Math.round(box[key]);
  place.hours = place['.digit-group.hours'];

  const subjects = [
    { name: 'this build', file: path.join(builds.current, 'solvane'), ring: true, webkit: true },
    { name: 'previous', file: path.join(builds.previous, 'solvane'), ring: true, webkit: true },
    { name: 'bare window', file: path.join(builds.current, 'bench', 'bare_window'), webkit: true },
  ];
  if (fs.existsSync(clocks)) subjects.push({ name: 'GNOME Clocks', file: clocks });
  else process.stderr.write(`bench: ${clocks} is missing; no GNOME Clocks column\n`);
  const results = Object.fromEntries(subjects.map(({ name }) => [name, []]));
  let long = null;
  try {
    for (const subject of subjects) await warmUp(subject, xvfb.display);
    for (let round = 0; round < ROUNDS; round++) {
      for (const subject of subjects) {
        process.stderr.write(`bench: round ${round + 1}, ${subject.name}\n`);
        results[subject.name].push(await measure(subject, { display: xvfb.display, xvfbPid: xvfb.process.pid, pulse, place, tools,
          saveDir: fs.mkdtempSync(path.join(saveDir, `${subject.name.replace(/\W+/g, '-')}-`)) }));
      }
    }
    if (LONG_RING_MIN >= 2) {
      process.stderr.write(`bench: this build ringing for ${LONG_RING_MIN} minutes\n`);
      long = await longRing(subjects[0].file, { display: xvfb.display, pulse, place });
    }
  } finally {
    pulse.stop();
    await xvfb.stop();
  }

  const median = (list) => {
    const s = list.filter(Number.isFinite).sort((a, b) => a - b);
    if (!s.length) return NaN;
    const mid = Math.floor(s.length / 2);
    return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
  };
  const names = ['this build', 'previous', 'bare window', 'GNOME Clocks'];
  const fig = (name, key) => median((results[name] || []).map((r) => r[key]));
  const rows = [
    ['start to DOMContentLoaded', 's', 'domReady'], ['start to first painted window', 's', 'paintedWindow'],
    ['start to painted clock', 's', 'painted'], ['PSS of the tree', 'MB', 'pss'],
    ['idle CPU (one core)', '%', 'idle'], ['idle frames per second', '', 'idleFps'],
    ['idle thread wakeups per second', '', 'idleWakeups'],
    ['ringing CPU, app tree', '%', 'ringing'], ['ringing frames per second', '', 'ringFps'], ['ringing CPU, X server', '%', 'xserver'],
    ['note onsets off the beat, p50', 'ms', 'p50'], ['note onsets off the beat, p99', 'ms', 'p99'], ['gaps in the tone', '', 'gaps'], ['notes with a dropout', '', 'dropouts'],
    ['notes recorded', '', 'notes'],
  ];
  const f = (v) => (Number.isFinite(v) ? v.toFixed(2) : 'n/a');
  // Against a figure that prints as 0.00 a ratio says nothing.
  const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b >= 0.005 ? (a / b).toFixed(2) : 'n/a');
  console.log(`${ROUNDS} round(s), idle ${IDLE_S} s, ringing ${RING_S} s; medians`);
  console.log(`${''.padEnd(34)}${'this build'.padStart(12)}${'previous'.padStart(10)}${'bare'.padStart(8)}${'Clocks'.padStart(8)}` +
    `${'/previous'.padStart(11)}${'/bare'.padStart(7)}${'/Clocks'.padStart(9)}`);
  for (const [label, unit, key] of rows) {
    const [a, p, b, c] = names.map((n) => fig(n, key));
    console.log(`${`${label}${unit ? ` (${unit})` : ''}`.padEnd(34)}${f(a).padStart(12)}${f(p).padStart(10)}${f(b).padStart(8)}${f(c).padStart(8)}` +
      `${ratio(a, p).padStart(11)}${ratio(a, b).padStart(7)}${ratio(a, c).padStart(9)}`);
  }
  // The clock against the other program's first picture: what a person
  // waits for in each.
  console.log(`painted clock / GNOME Clocks' first painted window: ${ratio(fig('this build', 'painted'), fig('GNOME Clocks', 'paintedWindow'))}`);
  // Single rounds of the CPU figures vary a lot; the rounds show an outlier.
  if (ROUNDS > 1) {
    for (const key of ['paintedWindow', 'painted', 'idle', 'idleWakeups', 'ringing', 'p99', 'dropouts']) {
      console.log(`rounds, ${key}: ${names.filter((n) => results[n])
        .map((n) => `${n} ${results[n].map((r) => f(r[key])).join(' ')}`).join('; ')}`);
    }
  }
  if (long) {
    console.log(`this build ringing ${LONG_RING_MIN} min: tree PSS ${f(long.pssFirst)} MB at minute 1, ${f(long.pssLast)} MB at ` +
      `minute ${LONG_RING_MIN} (${ratio(long.pssLast, long.pssFirst)} x; highest ${f(long.pssMax)}), CPU ${f(long.cpu)} %`);
    for (const [when, tone] of [['minute 1', long.toneFirst], [`minute ${LONG_RING_MIN}`, long.toneLast]]) {
      console.log(`  tone at ${when}: onsets off the beat p50 ${f(tone.p50)} ms, p99 ${f(tone.p99)} ms, ` +
        `${tone.gaps} gaps, ${tone.dropouts} dropouts, ${tone.notes} notes`);
    }
  }
  console.log(`first painted pictures: ${saveDir}`);
}

main().catch((error) => { console.error(error); process.exit(1); });
