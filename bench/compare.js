'use strict';
// Side-by-side figures for this build, a previous build and a bare window,
// in one run on one private X display and sound server:
//
//   node bench/compare.js --current BUILD --previous BUILD [--idle S] [--ring S] [--rounds N]
//
// For each program and round: start to DOMContentLoaded and to the first
// painted clock, the process tree's PSS after a settle, idle CPU, thread
// wakeups and frames per second over --idle seconds, then (the two apps
// only) while a real alarm rings (put in the app's own storage before it
// starts, due in the first whole minute after the idle window): the tree's
// CPU, the X server's and the frames per second over --ring seconds, and the
// recorded tone's note-onset jitter against its 500 ms beat and its
// dropouts. Frames are counted from the X server's damage reports
// (bench/frame_counter), so every program is measured the same way.
// Figures only, no pass/fail.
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

async function measure(name, file, { display, xvfbPid, pulse, place, ring, counter }) {
  const home = app.makeHome('solvane-bench-');
  if (ring) {
    // An alarm in the app's own storage, due in the first whole minute after
    // the idle window: the same for every build, whatever its editor looks like.
    const soon = storage.soonMinute(SETTLE_S + IDLE_S + 15);
    storage.writeAlarms(home, [storage.alarmRecord({ time: soon.time, label: 'Bench' })]);
  }
  const started = Date.now();
  const run = app.launch(file, { display, home, extraEnv: { ...pulse.env, NO_AT_BRIDGE: '1', SHELL_REPORT_TIMING: '1' } });
  const out = { name };
  try {
    const ready = await app.waitFor(() => /shell-timing: DOMContentLoaded ([\d.]+)/.exec(run.stderr), `${name}: DOMContentLoaded`);
    out.domReady = Number(ready[1]) - started / 1000;
    const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, ring ? '^Solvane$' : '.')[0], `${name}: its window`);
    const g = x11.geometry(display, windowId);
    if (ring) {
      await app.waitFor(() => x11.distinctColours(display, { x: g.x, y: g.y, width: WINDOW.width, height: 300 }, home.dir) > 50,
        `${name}: the painted clock`, 60000);
      out.painted = (Date.now() - started) / 1000;
    }
    await app.sleep(Math.max(0, SETTLE_S * 1000 - (Date.now() - started)));
    out.pss = treePssMb(run.child.pid);
    const switchesBefore = treeSwitches(run.child.pid);
    [[out.idle], out.idleFps] = await Promise.all([cpuShare([run.child.pid], IDLE_S),
      framesPerSecond(counter, display, windowId, IDLE_S)]);
    out.idleWakeups = wakeupsPerSecond(switchesBefore, treeSwitches(run.child.pid), IDLE_S);
    if (ring) {
      const shotFile = path.join(home.dir, 'ring.png');
      await app.waitFor(() => {
        x11.screenshot(display, { x: g.x, y: g.y, width: WINDOW.width, height: WINDOW.height }, shotFile);
        return x11.shareOfColour(shotFile, place['#snooze-btn'], '#fa8a00', 10) > 0.3;
      }, `${name}: the alarm to ring`, 180000);
      await app.sleep(2000);
      const wav = path.join(home.dir, 'tone.raw');
      const recording = pulse.record(wav);
      [[out.ringing, out.xserver], out.ringFps] = await Promise.all([cpuShare([run.child.pid, xvfbPid], RING_S),
        framesPerSecond(counter, display, windowId, RING_S)]);
      await recording.stop();
      Object.assign(out, jitter(analyse(wav).notes));
    }
  } finally {
    await x11.stopProcess(run.child);
    await app.sleep(300);
    try { home.remove(); } catch { /* a mount still going away */ }
  }
  return out;
}

async function main() {
  const builds = { current: path.resolve(args.current || 'build'), previous: path.resolve(args.previous || '') };
  const xvfb = await x11.startXvfb();
  const pulse = startPulse();
  const place = {};
  const layout = await openLayout();
  try {
    Object.assign(place, await layout.boxes(() => document.getElementById('alarm-notification').classList.remove('hidden'), ['#snooze-btn']));
  } finally { await layout.close(); }
  for (const box of Object.values(place)) for (const key of ['x', 'y', 'width', 'height']) box[key] = Math.round(box[key]);

  const subjects = [
    ['this build', path.join(builds.current, 'solvane'), true],
    ['previous', path.join(builds.previous, 'solvane'), true],
    ['bare window', path.join(builds.current, 'bench', 'bare_window'), false],
  ];
  const results = Object.fromEntries(subjects.map(([name]) => [name, []]));
  try {
    for (let round = 0; round < ROUNDS; round++) {
      for (const [name, file, ring] of subjects) {
        process.stderr.write(`bench: round ${round + 1}, ${name}\n`);
        results[name].push(await measure(name, file, { display: xvfb.display, xvfbPid: xvfb.process.pid, pulse, place, ring,
          counter: path.join(builds.current, 'bench', 'frame_counter') }));
      }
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
  const fig = (name, key) => median(results[name].map((r) => r[key]));
  const rows = [
    ['start to DOMContentLoaded', 's', 'domReady'], ['start to painted clock', 's', 'painted'], ['PSS of the tree', 'MB', 'pss'],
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
  console.log(`${''.padEnd(32)}${'this build'.padStart(12)}${'previous'.padStart(12)}${'bare'.padStart(10)}${'/previous'.padStart(11)}${'/bare'.padStart(8)}`);
  for (const [label, unit, key] of rows) {
    const [a, p, b] = ['this build', 'previous', 'bare window'].map((n) => fig(n, key));
    console.log(`${`${label}${unit ? ` (${unit})` : ''}`.padEnd(32)}${f(a).padStart(12)}${f(p).padStart(12)}${f(b).padStart(10)}${ratio(a, p).padStart(11)}${ratio(a, b).padStart(8)}`);
  }
  // Single rounds of the CPU figures vary a lot; the rounds show an outlier.
  if (ROUNDS > 1) {
    for (const key of ['idle', 'idleWakeups', 'ringing', 'p99', 'dropouts']) {
      console.log(`rounds, ${key}: ${['this build', 'previous', 'bare window']
        .map((n) => `${n} ${results[n].map((r) => f(r[key])).join(' ')}`).join('; ')}`);
    }
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
