'use strict';
// A week of the alarm clock's life, shared by the jsdom and the Chromium
// tiers: many alarms (recurring, once, snoozed, at 00:00 and 23:59, in the
// hours that daylight saving skips or repeats), the page held up for 5 s,
// 50 s, 70 s and 20 minutes, and a person who answers every ringing five
// seconds later. Each tier runs the real page under a controlled clock in the
// week's zone and hands back what the page did (rings, host calls, status
// lines); `checkWeek` compares that with moments worked out here from the
// zone's rules through Intl, independently of the page's date arithmetic.
const assert = require('node:assert/strict');

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const DAY = 24 * 60 * MINUTE;
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];
const REACTION_MS = 5 * SECOND;
const GRACE_MS = 10 * MINUTE;

// Each week starts on the Wednesday evening before the Sunday the clocks
// change, so the change night, a Saturday and the Monday after lie inside.
const WEEKS = [
  { zone: 'Europe/Berlin', season: 'spring', start: [2026, 3, 25, 23, 50],
    // 02:00-02:59 does not exist on Sunday 29 March: moved on by the hour.
    dstRings: { gap: '2026-03-29T01:30:00.000Z', 'gap-start': '2026-03-29T01:00:00.000Z' } },
  { zone: 'Europe/Berlin', season: 'autumn', start: [2026, 10, 21, 23, 50],
    // 02:00-02:59 comes twice on Sunday 25 October: the first time rings.
    dstRings: { gap: '2026-10-25T00:30:00.000Z', 'gap-start': '2026-10-25T00:00:00.000Z' } },
  { zone: 'America/New_York', season: 'spring', start: [2026, 3, 4, 23, 50],
    dstRings: { gap: '2026-03-08T07:30:00.000Z', 'gap-start': '2026-03-08T07:00:00.000Z' } },
  { zone: 'America/New_York', season: 'autumn', start: [2026, 10, 28, 23, 50],
    // 01:00-01:59 comes twice on Sunday 1 November.
    dstRings: { repeated: '2026-11-01T05:30:00.000Z' } },
];

function record(id, time, fields = {}) {
  return Object.assign({
    id,
    time,
    label: id,
    enabled: true,
    repeatType: 'recurring',
    days: ALL_DAYS,
    sound: 'gentle-rise',
    volume: { start: 0.1, end: 1, duration: 30 },
    fadeEnabled: true,
    snooze: { enabled: true, duration: 5 },
    createdAt: '2026-01-01T08:00:00.000Z',
  }, fields);
}

// Stored alarms; the labels equal the ids so the recorded rings name them.
const ALARMS = [
  record('midnight', '00:00'),
  record('repeated', '01:30'),
  record('gap-start', '02:00'),
  record('gap', '02:30'),
  record('workday', '06:45', { days: ['mo', 'di', 'mi', 'do', 'fr'] }),
  record('once', '07:15', { repeatType: 'once', days: ['sa'] }),
  record('snoozed', '08:00', { days: ['so'] }),
  record('stall-5s', '09:00', { days: ['mo'] }),
  record('stall-50s', '10:00', { days: ['mo'] }),
  record('stall-70s', '11:00', { days: ['mo'] }),
  record('stall-20min', '12:00', { days: ['mo'] }),
  record('late', '23:59'),
  // Never rings: skipped by the check, the status line and the schedule.
  record('broken', '25:99'),
  record('no-time', ''),
];

// The page is held up from two seconds before the alarm's moment.
const STALLS = { 'stall-5s': 5 * SECOND, 'stall-50s': 50 * SECOND, 'stall-70s': 70 * SECOND, 'stall-20min': 20 * MINUTE };
const STALL_LEAD_MS = 2 * SECOND;

// What the person presses at each ringing of an alarm, in order; Stop after.
const RESPONSES = { snoozed: ['snooze-btn', 'dismiss-btn'] };

// --- The zone's rules, through Intl only --------------------------------------

const formatters = new Map();
function wallParts(zone, ms) {
  if (!formatters.has(zone)) {
    formatters.set(zone, new Intl.DateTimeFormat('en-GB', {
      timeZone: zone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit',
      hour: '2-digit', minute: '2-digit', second: '2-digit', weekday: 'short',
    }));
  }
  const parts = Object.fromEntries(formatters.get(zone).formatToParts(ms).map((p) => [p.type, p.value]));
  return {
    year: Number(parts.year), month: Number(parts.month), day: Number(parts.day),
    hour: Number(parts.hour), minute: Number(parts.minute),
    weekday: ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'].indexOf(parts.weekday),
  };
}

function offsetAt(zone, ms) {
  const p = wallParts(zone, ms);
  return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute) - (ms - (ms % MINUTE));
}

// The moment a wall-clock time of a date happens in the zone: the first of
// two in a repeated hour; in a skipped hour, the time moved on by the gap.
function zonedMoment(zone, year, month, day, hour, minute) {
  const wall = Date.UTC(year, month - 1, day, hour, minute);
  const before = offsetAt(zone, wall - DAY / 2);
  const after = offsetAt(zone, wall + DAY / 2);
  const fits = [wall - before, wall - after].filter((ms) => {
    const p = wallParts(zone, ms);
    return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute) === wall;
  });
  if (fits.length) return Math.min(...fits);
  return wall - before;
}

function wallText(zone, ms) {
  const p = wallParts(zone, ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${p.year}-${two(p.month)}-${two(p.day)}T${two(p.hour)}:${two(p.minute)}:00`;
}

// The alarm's first moment strictly after `afterMs`, or null.
function momentAfter(zone, alarm, afterMs) {
  if (!/^([01]\d|2[0-3]):[0-5]\d$/.test(alarm.time)) return null;
  const [hour, minute] = alarm.time.split(':').map(Number);
  const from = wallParts(zone, afterMs);
  for (let offset = 0; offset <= 8; offset++) {
    const date = new Date(Date.UTC(from.year, from.month - 1, from.day + offset));
    if (!alarm.days.includes(ALL_DAYS[date.getUTCDay()])) continue;
    const at = zonedMoment(zone, date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), hour, minute);
    if (at > afterMs) return at;
  }
  return null;
}

function weekBounds(week) {
  const [y, m, d, hh, mm] = week.start;
  const start = zonedMoment(week.zone, y, m, d, hh, mm);
  return { start, end: start + 7 * DAY };
}

// --- What should happen --------------------------------------------------------

// Every ringing the week should bring, and every miss, in time order:
// { label, at (ms the ring sounds), moment (the occurrence), kind }.
function expectedEvents(week) {
  const { start, end } = weekBounds(week);
  const events = [];
  for (const alarm of ALARMS) {
    let at = momentAfter(week.zone, alarm, start);
    while (at !== null && at < end) {
      const stall = STALLS[alarm.id];
      if (stall === undefined) {
        events.push({ label: alarm.id, at, moment: at, kind: 'ring' });
      } else {
        const resume = at - STALL_LEAD_MS + stall;
        events.push({ label: alarm.id, at: resume, moment: at, kind: resume - at > GRACE_MS ? 'missed' : 'ring' });
      }
      for (const [i] of (RESPONSES[alarm.id] || []).slice(0, -1).entries()) {
        // A snooze: the copy rings the snooze length after the press.
        const pressed = at + (i + 1) * REACTION_MS + i * alarm.snooze.duration * MINUTE;
        events.push({ label: alarm.id, at: pressed + alarm.snooze.duration * MINUTE, moment: null, kind: 'snooze' });
      }
      if (alarm.repeatType === 'once') break;
      at = momentAfter(week.zone, alarm, at);
    }
  }
  return events.sort((a, b) => a.at - b.at);
}

// The steps a tier's driver takes: run the clock to a moment, or hold the
// page up (the clock moves, no timer fires).
function timeline(week) {
  const { start, end } = weekBounds(week);
  const steps = [];
  for (const event of expectedEvents(week)) {
    const stall = STALLS[event.label];
    if (stall === undefined || event.moment === null) continue;
    steps.push({ runTo: event.moment - STALL_LEAD_MS }, { stall });
  }
  steps.push({ runTo: end });
  return { start, end, steps };
}

// --- Page instrumentation, run inside the page by either tier -----------------

// Serialised into the page: records each ringing (moment and label) and each
// host call, answers the wake-helper questions like an installed helper, and
// presses the person's button five seconds into each ringing. It uses the
// page's own (controlled) timers and clock.
function instrumentPage(options) {
  const record = { rings: [], calls: [], lines: [] };
  window.__week = record;
  const responses = options.responses;
  const pressed = {};
  const play = AudioPlayer.playAlarm;
  AudioPlayer.playAlarm = function (sound, opts) {
    const alarm = Ringing.current();
    record.rings.push({ at: Date.now(), label: alarm.label });
    const list = responses[alarm.label] || [];
    const count = pressed[alarm.label] = (pressed[alarm.label] || 0) + 1;
    const button = list[count - 1] || 'dismiss-btn';
    setTimeout(() => document.getElementById(button).click(), options.reactionMs);
    return play.apply(this, arguments);
  };
  const line = document.getElementById('next-alarm-text');
  new MutationObserver(() => {
    record.lines.push({ at: Date.now(), text: line.textContent });
  }).observe(line, { childList: true, characterData: true, subtree: true });
}

// The bridge a tier injects before the page's scripts run: an installed
// helper, every call recorded with the page's clock.
function fakeShell() {
  const answers = {
    is_wake_helper_installed: true,
    get_wake_helper_status: { installed: true, next_wake: null },
    update_wake_schedule: 'ok',
    wake_screen: 'ok',
    prevent_sleep: 'ok',
  };
  window.__calls = [];
  window.__SHELL__ = {
    core: {
      invoke(name, args) {
        window.__calls.push({ name, args: args === undefined ? null : JSON.parse(JSON.stringify(args)), at: Date.now() });
        return Promise.resolve(answers[name] ?? null);
      },
    },
    window: { getCurrentWindow: () => ({ startDragging: async () => {}, close: async () => {} }) },
  };
}

// --- The checks ------------------------------------------------------------------

function iso(ms) {
  return new Date(ms).toISOString();
}

// The alarm that should be named in the schedule at `ms`: the first moment
// after the current minute of any alarm still stored, or a snooze pressed
// and not yet come due, whichever is earlier.
function expectedWake(week, ms, deleted, expected) {
  let best = null;
  for (const alarm of ALARMS) {
    if (deleted.has(alarm.id)) continue;
    const at = momentAfter(week.zone, alarm, ms - (ms % MINUTE));
    if (at !== null && (best === null || at < best.at)) best = { at, alarm };
  }
  for (const e of expected.filter((x) => x.kind === 'snooze')) {
    const alarm = ALARMS.find((a) => a.id === e.label);
    const pressed = e.at - alarm.snooze.duration * MINUTE;
    if (pressed <= ms && e.at > ms && (best === null || e.at < best.at)) best = { at: e.at, alarm, snooze: true };
  }
  if (!best) return null;
  const wake = wallText(week.zone, best.at);
  return { nextWake: wake, alarmTime: best.snooze ? wake.slice(11, 16) : best.alarm.time, label: best.alarm.label };
}

/**
 * @param {object} week one of WEEKS
 * @param {{rings: {at,label}[], calls: {name,args,at}[], lines: {at,text}[], errors: string[]}} result
 */
function checkWeek(week, result) {
  const name = `${week.zone} ${week.season}`;
  const expected = expectedEvents(week);

  // The change night's rings fall on the moments the zone's rules give.
  for (const [label, when] of Object.entries(week.dstRings)) {
    assert.ok(expected.some((e) => e.label === label && e.moment === Date.parse(when)),
      `${name}: ${label} expected at ${when}`);
  }

  // Every alarm rings exactly once per occurrence, within the tick after its
  // moment (or after the page resumes); nothing else rings.
  const wantRings = expected.filter((e) => e.kind !== 'missed');
  assert.deepEqual(result.rings.map((r) => r.label), wantRings.map((e) => e.label), `${name}: the rings in order`);
  result.rings.forEach((ring, i) => {
    const want = wantRings[i];
    assert.ok(ring.at >= want.at && ring.at < want.at + 1.5 * SECOND,
      `${name}: ${want.label} rang at ${iso(ring.at)}, expected ${iso(want.at)}`);
  });

  // Misses beyond the grace window are told on the status line.
  const wantMissed = expected.filter((e) => e.kind === 'missed');
  for (const miss of wantMissed) {
    const alarm = ALARMS.find((a) => a.id === miss.label);
    const shown = result.lines.find((l) => l.at >= miss.at && l.at < miss.at + 1.5 * SECOND &&
      l.text === `Missed: ${alarm.label}, ${alarm.time}`);
    assert.ok(shown, `${name}: ${miss.label} reported missed at ${iso(miss.at)}`);
  }
  assert.equal(result.lines.filter((l) => l.text.startsWith('Missed:')).length, wantMissed.length,
    `${name}: no other misses`);

  // The screen is woken half a minute before each moment the clock reaches
  // by ticking, and never for a moment that does not ring.
  const wakes = result.calls.filter((c) => c.name === 'wake_screen').map((c) => c.at);
  const moments = expected.filter((e) => e.moment !== null).map((e) => e.moment);
  for (const at of wakes) {
    assert.ok(moments.some((m) => m - at > 0 && m - at <= 30 * SECOND), `${name}: screen woken at ${iso(at)} for no alarm`);
  }
  for (const m of moments) {
    assert.equal(wakes.filter((at) => m - at > 0 && m - at <= 30 * SECOND).length, 1,
      `${name}: one screen wake before ${iso(m)}`);
  }

  // After every event the schedule in force names the next alarm, by the
  // local date and time of its moment.
  const updates = result.calls.filter((c) => c.name === 'update_wake_schedule');
  const deleted = new Set();
  // A tick falls within a second of each moment; the person answers five
  // seconds after the ring.
  const checkpoints = [{ at: weekBounds(week).start + 2 * SECOND, what: 'start' }];
  for (const e of expected) {
    checkpoints.push({ at: e.at + 2 * SECOND, what: `${e.label} ${e.kind}` });
    if (e.kind !== 'missed') checkpoints.push({ at: e.at + REACTION_MS + 2 * SECOND, what: `${e.label} answered`, e });
  }
  checkpoints.sort((a, b) => a.at - b.at);
  for (const point of checkpoints) {
    const alarm = point.e && ALARMS.find((a) => a.id === point.e.label);
    // A once alarm stopped is gone from the store.
    if (alarm && alarm.repeatType === 'once') deleted.add(alarm.id);
    const sent = updates.filter((u) => u.at <= point.at).at(-1);
    assert.ok(sent, `${name}: a schedule was sent by ${point.what}`);
    assert.deepEqual(sent.args, expectedWake(week, point.at, deleted, expected),
      `${name}: schedule after ${point.what} at ${iso(point.at)}`);
  }

  assert.deepEqual(result.errors, [], `${name}: no page errors`);
}

module.exports = {
  WEEKS, ALARMS, RESPONSES, REACTION_MS, STALLS,
  timeline, expectedEvents, instrumentPage, fakeShell, checkWeek, zonedMoment, wallText, momentAfter,
};
