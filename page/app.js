// Solvane page logic: the clock face and alarm engine, the alarm list and
// editor, the display settings, the power and wake-helper panel, and start-up.
// A plain browser script sharing one global scope with storage.js,
// audio-player.js and alarm-manager.js, which load before it.
// The painting rules the window sets the page: shell/gtk/injected/fresh-paint.js.
'use strict';

// ---------------------------------------------------------------------------
// Bridge to the host. Absent when the page is opened in an ordinary browser;
// then every host feature is skipped and the page is a plain clock.
// ---------------------------------------------------------------------------

const shellInvoke = (typeof __SHELL__ !== 'undefined' && __SHELL__ && __SHELL__.core &&
  typeof __SHELL__.core.invoke === 'function') ? __SHELL__.core.invoke : null;
const shellWindow = (typeof __SHELL__ !== 'undefined' && __SHELL__ && __SHELL__.window) ?
  __SHELL__.window : null;

// ---------------------------------------------------------------------------
// Page state
// ---------------------------------------------------------------------------

// The moment (ms) of the alarm named in the wake schedule last sent.
let scheduledWakeAt = null;
// What the last synchronisation found to wake for, and the minute the
// check last compared it with what it finds now.
let sentWakeKey = null;
let wakeCheckMinute = null;

// The store owns the weekday codes and the next-occurrence rule.
const WEEKDAYS_MAP = AlarmManager.DAY_CODES;
const WEEKDAY_NAMES = {
  so: 'Sunday', mo: 'Monday', di: 'Tuesday', mi: 'Wednesday',
  do: 'Thursday', fr: 'Friday', sa: 'Saturday',
};
const WEEKDAY_LETTERS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

let use24HourFormat = true;
const SLEEP_MODE_DEFAULTS = Object.freeze({
  enabled: false, brightness: 20, autoStartTime: '22:00', autoEndTime: '06:00', isActive: false,
});
let sleepModeSettings = Object.assign({}, SLEEP_MODE_DEFAULTS);
let preventSleepEnabled = false;
let editingAlarmId = null;

// Fallbacks for records that lack tone settings (imports, older data), also
// what the editor offers a new alarm; set in alarm-manager.js.
const DEFAULT_SOUND = AlarmManager.RECORD_FALLBACKS.sound;
const DEFAULT_END_VOLUME = AlarmManager.RECORD_FALLBACKS.endVolume;
const DEFAULT_SNOOZE_MINUTES = AlarmManager.RECORD_FALLBACKS.snoozeMinutes;
const SNOOZE_MIN_MINUTES = 1;
const SNOOZE_MAX_MINUTES = 30;
const FADE_START_VOLUME = AlarmManager.NEW_ALARM.volume.start;
const FADE_SECONDS = AlarmManager.NEW_ALARM.volume.duration;

// How late an alarm still rings after the page was held up (the machine
// resumed from sleep after the alarm's minute, or the page stalled). A person
// woken up to ten minutes late still wants the alarm, which is then at worst
// a short snooze; much later, a sudden ring is more surprise than help, and
// the status line tells of the miss instead.
const CATCH_UP_GRACE_MS = 10 * 60 * 1000;
// The window's title when nothing rings (the document's own).
const RESTING_TITLE = document.title || 'Solvane';
const SCREEN_WAKE_LEAD_MS = 30 * 1000;
const MAX_TIMER_MS = 2147483647;
// Where the ringing alarm and the pending snoozes are kept, so that a reload
// of the page resumes them.
const RINGING_ITEM = 'ringingAlarm';
const SNOOZES_ITEM = 'snoozedAlarms';
// Occurrences of the last day already rung or reported missed: a reload
// (the page's process died right after) must not ring them again. A day
// holds few; the cap only bounds a hand-edited item.
const HANDLED_ITEM = 'handledAlarms';
const HANDLED_KEPT = 200;
// Written by earlier versions (the last ended occurrence only); read once.
const ENDED_ITEM = 'endedAlarm';
// Longer labels cannot be shown whole anywhere and only swell the schedule.
const LABEL_MAX_LENGTH = 40;

const PREVENT_SLEEP_MINUTES = 720;
const PREVENT_SLEEP_RENEW_MS = 10 * 60 * 60 * 1000;

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

// Element lookups are cached: the clock runs all night and should not search
// the document every second. A cached element that left the document is
// looked up again.
const elementCache = Object.create(null);
function byId(id) {
  let element = elementCache[id];
  if (!element || !element.isConnected) {
    element = document.getElementById(id);
    if (element) elementCache[id] = element;
  }
  return element;
}

let settingsPanelElement = null;
function getSettingsPanel() {
  if (!settingsPanelElement || !settingsPanelElement.isConnected) {
    settingsPanelElement = document.querySelector('.settings-panel');
  }
  return settingsPanelElement;
}

const pad2 = AlarmManager.pad;

const minuteStart = AlarmManager.minuteStart;

// "HH:MM" to minutes since midnight; NaN for anything else, so that every
// comparison with it fails.
function minutesOfDay(text) {
  const match = /^(\d{2}):(\d{2})/.exec(typeof text === 'string' ? text : '');
  if (!match) return NaN;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return NaN;
  return hours * 60 + minutes;
}

function alarmDays(alarm) {
  return alarm && Array.isArray(alarm.days) ? alarm.days : [];
}

function clampVolume(value) {
  return Math.min(1, Math.max(0, value));
}

// End volume of a record: the volume record's `end`, a plain-number volume
// itself, or the default when neither is usable.
function alarmEndVolume(alarm) {
  const volume = alarm ? alarm.volume : undefined;
  if (typeof volume === 'number') {
    return Number.isFinite(volume) ? clampVolume(volume) : DEFAULT_END_VOLUME;
  }
  if (volume && typeof volume === 'object' && typeof volume.end === 'number' &&
      Number.isFinite(volume.end)) {
    return clampVolume(volume.end);
  }
  return DEFAULT_END_VOLUME;
}

// Snooze length in minutes; a missing, zero, negative or unreadable length
// takes the default, and any other is held to the editor's range, so a
// length from storage or an import neither re-rings at once nor overflows
// the timer.
function alarmSnoozeMinutes(alarm) {
  const duration = alarm && alarm.snooze ? alarm.snooze.duration : undefined;
  if (typeof duration !== 'number' || !Number.isFinite(duration) || duration <= 0) {
    return DEFAULT_SNOOZE_MINUTES;
  }
  return Math.min(SNOOZE_MAX_MINUTES, Math.max(SNOOZE_MIN_MINUTES, Math.round(duration)));
}

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// Every host call answers through a promise, also when the bridge throws
// before it has one.
function callHost(name, args) {
  try {
    return Promise.resolve(args === undefined ? shellInvoke(name) : shellInvoke(name, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// Settings live in local storage directly. A storage that refuses reads or
// writes (full, disabled, private mode) must never break the clock.
function readSetting(name) {
  try {
    return window.localStorage.getItem(name);
  } catch (error) {
    console.warn('Could not read setting', name, error);
    return null;
  }
}

let settingWriteFailed = false;
function writeSetting(name, text) {
  try {
    window.localStorage.setItem(name, text);
    return true;
  } catch (error) {
    console.warn('Could not save setting', name, error);
    settingWriteFailed = true;
    updateStorageNotice();
    return false;
  }
}

function removeSetting(name) {
  try {
    window.localStorage.removeItem(name);
  } catch (error) {
    console.warn('Could not remove setting', name, error);
  }
}

function readJsonSetting(name) {
  const text = readSetting(name);
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch (error) {
    console.warn('Unreadable setting', name, error);
    return null;
  }
}

// Alarms and settings that load but cannot be written still ring; the user is
// told that changes made now will not be kept.
function updateStorageNotice() {
  const notice = byId('storage-notice');
  if (!notice) return;
  const readOnly = settingWriteFailed || AlarmManager.lastSaveFailed() || !Storage.isAvailable();
  setClass(notice, 'visible', readOnly);
}

function setClass(element, className, on) {
  if (element && element.classList.contains(className) !== on) {
    element.classList.toggle(className, on);
  }
}

// ---------------------------------------------------------------------------
// Clock face and alarm engine
// ---------------------------------------------------------------------------

// What the face shows now, so that an idle tick writes nothing: a digit is
// written only when it changes and a class only when its state changes.
const drawnFace = {
  digits: { hour1: null, hour2: null, min1: null, min2: null },
  ampm: null,
  today: null,
};
let weekdayItems = null;

function setDigit(id, text) {
  if (drawnFace.digits[id] === text) return;
  const element = byId(id);
  if (!element) return;
  element.textContent = text;
  drawnFace.digits[id] = text;
}

// The face as a screen reader hears it: the day and the time as shown. Its
// digits sit inside an image role, where the unlit segments drawn behind each
// one would otherwise read as eights. Written only when it changes.
let faceLabel = null;
function labelFace(text) {
  if (faceLabel === text) return;
  const face = byId('time-display');
  if (!face) return;
  face.setAttribute('aria-label', text);
  faceLabel = text;
}

function updateClock() {
  const now = new Date();
  const hours = now.getHours();
  const minutes = now.getMinutes();
  const isPM = hours >= 12;
  const shownHours = use24HourFormat ? hours : (hours % 12 || 12);
  const hourText = pad2(shownHours);
  const minuteText = pad2(minutes);

  setDigit('hour1', hourText[0]);
  setDigit('hour2', hourText[1]);
  setDigit('min1', minuteText[0]);
  setDigit('min2', minuteText[1]);

  const ampmState = use24HourFormat ? '24h' : (isPM ? 'pm' : 'am');
  if (drawnFace.ampm !== ampmState) {
    const indicator = document.querySelector('.ampm-indicator');
    if (indicator) {
      setClass(indicator, 'visible', !use24HourFormat);
      setClass(byId('am-indicator'), 'active', !use24HourFormat && !isPM);
      setClass(byId('pm-indicator'), 'active', !use24HourFormat && isPM);
      drawnFace.ampm = ampmState;
    }
  }

  const today = WEEKDAYS_MAP[now.getDay()];
  labelFace(WEEKDAY_NAMES[today] + ', ' + (use24HourFormat ? hourText + ':' + minuteText :
    shownHours + ':' + minuteText + (isPM ? ' PM' : ' AM')));
  if (drawnFace.today !== today) {
    const newDay = drawnFace.today !== null;
    if (!weekdayItems) weekdayItems = Array.from(document.querySelectorAll('.weekday-item'));
    for (const item of weekdayItems) {
      setClass(item, 'active', item.getAttribute('data-day') === today);
    }
    drawnFace.today = today;
    // The status line's "Today", "Tomorrow" and weekday count from the date:
    // past midnight it is read anew, or "Tomorrow, 07:00" would stand for an
    // alarm due this morning. A ringing or a snooze keeps the line it set.
    if (newDay && !Ringing.isRinging() && Ringing.snoozed().length === 0) updateNextAlarm();
  }

  checkAlarms(now);
}

// The store's rule asked once a minute per record, not at every tick: an
// answer for "after A" holds for any later moment before the answer itself.
// Emptied when the minute changes, so a change of zone is seen within one.
let momentCache = new WeakMap();
let momentCacheMinute = null;
function momentAfter(alarm, afterMs) {
  const minute = minuteStart(Date.now());
  if (minute !== momentCacheMinute) {
    momentCache = new WeakMap();
    momentCacheMinute = minute;
  }
  const cached = momentCache.get(alarm);
  if (cached && afterMs >= cached.after && (cached.at === null || afterMs < cached.at)) return cached.at;
  const moment = AlarmManager.occurrenceAfter(alarm, afterMs);
  const at = moment ? moment.getTime() : null;
  momentCache.set(alarm, { after: afterMs, at });
  return at;
}

function ringingAlarms() {
  return AlarmManager.getAlarms().filter((alarm) =>
    alarm && alarm.enabled && AlarmManager.isUsableTime(alarm.time));
}

// ---------------------------------------------------------------------------
// The life of an alarm's occurrence. One owner keeps it: an occurrence comes
// due, rings, is snoozed (and comes due again), and ends stopped or missed.
// Only the functions returned here change that state; the overlay, the tone,
// the status line and the wake schedule follow it through `onChange`, and
// what must survive a reload of the page is written in one place, `persist`.
// ---------------------------------------------------------------------------

const Ringing = (function () {
  const DAY_MS = 24 * 60 * 60 * 1000;
  // Ringing now: { alarm, occurrence, since, seenAt }; `occurrence` is the
  // moment (ms) of the occurrence, null for a snoozed copy; `seenAt` is the
  // last minute the page saw it ringing.
  let ringing = null;
  // Waiting to ring, earliest first: { serial, state, dueAt, alarm,
  // occurrence }. State "snoozed" waits for its moment with a timer; state
  // "due" came due while another alarm rang and rings when that one ends.
  let waiting = [];
  let serial = 0;
  // Occurrences ('id@ms' to ms) already rung, waiting or reported missed,
  // and those for which the screen was woken, so each is handled once.
  const handled = new Map();
  const screenWakes = new Map();
  // The last moment (ms) the check looked at the alarms: the next check
  // finds what came due since then, so a tick that arrives late still does.
  let lastCheckedAt = null;
  const listeners = [];

  function key(alarm, at) {
    return alarm.id + '@' + at;
  }

  // Entries older than a day can no longer come due again.
  function forgetOld(map, nowMs) {
    for (const [entryKey, at] of map) {
      if (at < nowMs - DAY_MS) map.delete(entryKey);
    }
  }

  function sameDays(a, b) {
    const left = Array.isArray(a) ? a.slice().sort() : [];
    const right = Array.isArray(b) ? b.slice().sort() : [];
    return left.length === right.length && left.every((code, i) => code === right[i]);
  }

  // Followers are told of every change: { type: 'ring' | 'snooze' | 'stop' |
  // 'miss', alarm, ... }. One that fails must not stop the others.
  function onChange(listener) {
    listeners.push(listener);
    return () => {
      const index = listeners.indexOf(listener);
      if (index !== -1) listeners.splice(index, 1);
    };
  }

  function emit(change) {
    for (const listener of listeners.slice()) {
      try {
        listener(change);
      } catch (error) {
        console.error('Alarm change follower failed:', error);
      }
    }
  }

  // What a reload must find: the ringing (so it rings again while still
  // fresh), what waits (so it still rings) and the occurrences of the last
  // day already handled (so none rings twice).
  function persist() {
    if (ringing) {
      writeSetting(RINGING_ITEM, JSON.stringify({
        alarm: ringing.alarm, occurrence: ringing.occurrence, since: ringing.since, seenAt: ringing.seenAt,
      }));
    } else {
      removeSetting(RINGING_ITEM);
    }
    if (waiting.length === 0) removeSetting(SNOOZES_ITEM);
    else writeSetting(SNOOZES_ITEM, JSON.stringify(waiting.map((entry) =>
      ({ state: entry.state, dueAt: entry.dueAt, alarm: entry.alarm, occurrence: entry.occurrence }))));
    const recent = Array.from(handled, ([entryKey, at]) => ({ id: entryKey.slice(0, entryKey.lastIndexOf('@')), occurrence: at }))
      .sort((a, b) => b.occurrence - a.occurrence).slice(0, HANDLED_KEPT);
    if (recent.length === 0) removeSetting(HANDLED_ITEM);
    else writeSetting(HANDLED_ITEM, JSON.stringify(recent));
  }

  // A once alarm rings on one day only. Its record goes when it is stopped
  // or missed, but only while it is still the record that rang: one re-timed
  // or given other days meanwhile is a new alarm and stays.
  function retire(alarm) {
    if (!alarm || alarm.repeatType !== 'once') return false;
    const stored = AlarmManager.getAlarm(alarm.id);
    if (stored && stored.repeatType === 'once' && stored.time === alarm.time && sameDays(stored.days, alarm.days)) {
      AlarmManager.deleteAlarm(alarm.id);
      console.log('Once alarm deleted:', alarm.id);
      return true;
    }
    return false;
  }

  // Half a minute ahead of an occurrence, ask the host to light the screen;
  // once per occurrence, at the first tick inside that half minute.
  function wakeScreenAhead(alarms, nowMs) {
    if (!shellInvoke) return;
    for (const alarm of alarms) {
      const at = momentAfter(alarm, nowMs);
      if (at === null || at - nowMs > SCREEN_WAKE_LEAD_MS) continue;
      const wakeKey = key(alarm, at);
      if (screenWakes.has(wakeKey)) continue;
      screenWakes.set(wakeKey, at);
      console.log('Waking screen, alarm in', Math.ceil((at - nowMs) / 1000), 'seconds');
      callHost('wake_screen').catch((error) => console.error('Wake screen error:', error));
    }
  }

  // The latest occurrence of the alarm after `fromMs` and at or before
  // `nowMs`, or null: after a long gap only the most recent one counts.
  function dueOccurrence(alarm, fromMs, nowMs) {
    let due = null;
    let next = momentAfter(alarm, fromMs);
    for (let guard = 0; next !== null && next <= nowMs && guard < 1000; guard++) {
      due = next;
      next = momentAfter(alarm, due);
    }
    return due;
  }

  // due -> ringing. `since` is when the ringing began (a resumed one keeps it).
  function ring(alarm, occurrence, options = {}) {
    const nowMs = Date.now();
    ringing = {
      alarm,
      occurrence: typeof occurrence === 'number' ? occurrence : null,
      since: typeof options.since === 'number' ? options.since : nowMs,
      seenAt: nowMs,
    };
    if (ringing.occurrence !== null) handled.set(key(alarm, ringing.occurrence), ringing.occurrence);
    persist();
    emit({ type: 'ring', alarm, occurrence: ringing.occurrence, late: !!options.late, resumed: !!options.resumed });
  }

  // due, snoozed or ringing -> missed: found too late to ring. A once alarm
  // is retired as Stop would.
  function miss(alarm, occurrence) {
    if (typeof occurrence === 'number') handled.set(key(alarm, occurrence), occurrence);
    console.warn('Missed alarm:', alarm.label || alarm.time, alarm.time);
    const retired = retire(alarm);
    persist();
    emit({ type: 'miss', alarm, occurrence: typeof occurrence === 'number' ? occurrence : null, retired });
  }

  function armTimer(entry) {
    // A timer cannot wait beyond 2^31-1 ms (it would fire at once).
    const delay = Math.min(MAX_TIMER_MS, Math.max(0, entry.dueAt - Date.now()));
    setTimeout(() => {
      entry.held = false;
      if (waiting.indexOf(entry) === -1) return;
      // The timer counts the real minutes: when it fires the snooze is due,
      // also if the wall clock was set back meanwhile. Forward jumps and
      // sleep are caught by the check, which reads the wall clock.
      if (delay < MAX_TIMER_MS && entry.dueAt > Date.now()) {
        entry.dueAt = Date.now();
        persist();
      }
      if (Date.now() >= entry.dueAt) fireDue(Date.now());
      else armTimer(entry);
    }, delay);
  }

  function addWaiting(state, alarm, dueAt, occurrence, held) {
    const entry = {
      serial: ++serial, state, dueAt, alarm, occurrence: typeof occurrence === 'number' ? occurrence : null, held: !!held,
    };
    waiting.push(entry);
    waiting.sort((a, b) => a.dueAt - b.dueAt || a.serial - b.serial);
    if (state === 'snoozed' || held) armTimer(entry);
    return entry;
  }

  // ringing -> snoozed.
  function snooze() {
    if (!ringing) return false;
    const minutes = alarmSnoozeMinutes(ringing.alarm);
    const alarm = Object.assign({}, ringing.alarm);
    addWaiting('snoozed', alarm, Date.now() + minutes * 60000, ringing.occurrence);
    ringing = null;
    persist();
    emit({ type: 'snooze', alarm, minutes });
    return true;
  }

  // ringing -> stopped. A once alarm is retired.
  function stop() {
    // Stop is also the overlay's Escape and may come with nothing ringing.
    const alarm = ringing ? ringing.alarm : null;
    retire(alarm);
    ringing = null;
    persist();
    emit({ type: 'stop', alarm });
  }

  // A snooze rings the record as it is now (an edited label or tone), with
  // the time and days it rang for, so that Stop can tell whether the record
  // is still that alarm; a record deleted or switched off has no snooze.
  function liveRecord(entry) {
    const stored = AlarmManager.getAlarm(entry.alarm.id);
    if (!stored || !stored.enabled) return null;
    return Object.assign({}, stored, { time: entry.alarm.time, days: entry.alarm.days, repeatType: stored.repeatType });
  }

  function dropCancelled() {
    const kept = waiting.filter((entry) => liveRecord(entry) !== null);
    if (kept.length === waiting.length) return;
    waiting = kept;
    persist();
  }

  // waiting -> ringing or missed: with nothing ringing, the earliest entry
  // that is due rings; those beyond the grace are reported missed.
  function fireDue(nowMs) {
    dropCancelled();
    while (!ringing) {
      const entry = waiting.find((candidate) => candidate.dueAt <= nowMs && !candidate.held);
      if (!entry) return;
      waiting.splice(waiting.indexOf(entry), 1);
      const alarm = liveRecord(entry) || entry.alarm;
      if (nowMs - entry.dueAt > CATCH_UP_GRACE_MS) {
        miss(alarm, entry.occurrence);
        continue;
      }
      const late = entry.occurrence !== null && entry.occurrence < minuteStart(nowMs);
      if (late) console.warn('Ringing late:', alarm.label || alarm.time, (nowMs - entry.occurrence) / 1000, 's');
      if (entry.state === 'due') {
        console.log('Triggering alarm:', alarm.label || alarm.time, 'at second:', new Date(nowMs).getSeconds());
      }
      ring(alarm, entry.occurrence, { late });
    }
  }

  // Finds what came due since the last check. An occurrence of the current
  // minute, or one whose minute passed while the page was held up (it slept
  // or stalled) within the grace, waits its turn; beyond the grace it is
  // reported missed.
  function checkDueAlarms(nowMs) {
    // The first check looks at the current minute only; after the wall
    // clock was set back, from the new time on.
    const fromMs = lastCheckedAt === null ? minuteStart(nowMs) - 1 : Math.min(lastCheckedAt, nowMs);
    lastCheckedAt = nowMs;
    forgetOld(handled, nowMs);
    forgetOld(screenWakes, nowMs);

    const alarms = ringingAlarms();
    wakeScreenAhead(alarms, nowMs);

    const due = [];
    for (const alarm of alarms) {
      const at = dueOccurrence(alarm, fromMs, nowMs);
      if (at === null || handled.has(key(alarm, at))) continue;
      due.push({ alarm, at });
    }
    // Earliest first; equal moments keep the list's order (time, then created).
    due.sort((a, b) => a.at - b.at);
    for (const entry of due) {
      if (nowMs - entry.at > CATCH_UP_GRACE_MS) {
        miss(entry.alarm, entry.at);
      } else {
        handled.set(key(entry.alarm, entry.at), entry.at);
        addWaiting('due', Object.assign({}, entry.alarm), entry.at, entry.at);
      }
    }
    if (due.length > 0) persist();
  }

  // The clock's tick. A ringing seen in a new minute is noted, so a reload
  // knows it was still going on.
  function check(nowMs) {
    checkDueAlarms(nowMs);
    fireDue(nowMs);
    if (ringing && minuteStart(nowMs) !== minuteStart(ringing.seenAt)) {
      ringing.seenAt = nowMs;
      persist();
    }
  }

  // Start-up, before the first check: take up what was going on when the
  // page went away. A ringing cut off (the page's process died, the app was
  // closed) rings again while within the grace of late alarms; older, it is
  // reported missed. What waits is re-armed; what came due meanwhile rings
  // from its timer right after start-up, not from the first check, so a
  // miss it reports is not overwritten by the first render.
  function resume() {
    const nowMs = Date.now();
    const stored = readJsonSetting(RINGING_ITEM);
    const kept = readJsonSetting(HANDLED_ITEM);
    for (const entry of Array.isArray(kept) ? kept : []) {
      if (entry && typeof entry.id === 'string' && typeof entry.occurrence === 'number') {
        handled.set(key(entry, entry.occurrence), entry.occurrence);
      }
    }
    // Written by earlier versions: the last occurrence whose ringing ended.
    const ended = readJsonSetting(ENDED_ITEM);
    if (ended && typeof ended.occurrence === 'number') handled.set(key(ended, ended.occurrence), ended.occurrence);
    removeSetting(ENDED_ITEM);
    const storedWaiting = readJsonSetting(SNOOZES_ITEM);
    for (const entry of Array.isArray(storedWaiting) ? storedWaiting : []) {
      if (!entry || !entry.alarm || typeof entry.alarm !== 'object') continue;
      if (typeof entry.occurrence === 'number') handled.set(key(entry.alarm, entry.occurrence), entry.occurrence);
      if (typeof entry.dueAt === 'number') {
        addWaiting(entry.state === 'due' ? 'due' : 'snoozed', entry.alarm, entry.dueAt, entry.occurrence, entry.dueAt <= nowMs);
      }
    }
    const valid = stored && stored.alarm && typeof stored.alarm === 'object' && typeof stored.since === 'number' &&
      stored.since <= nowMs;
    if (valid) {
      const occurrence = typeof stored.occurrence === 'number' ? stored.occurrence : null;
      const seenAt = typeof stored.seenAt === 'number' && stored.seenAt <= nowMs ? stored.seenAt : stored.since;
      if (nowMs - seenAt <= CATCH_UP_GRACE_MS) {
        console.log('Resuming ringing alarm:', stored.alarm.label || stored.alarm.time);
        ring(stored.alarm, occurrence, { since: stored.since, resumed: true });
        return;
      }
      miss(stored.alarm, occurrence);
      return;
    }
    persist();
  }

  return {
    check,
    ring,
    snooze,
    stop,
    miss,
    resume,
    onChange,
    // The alarm ringing now, or null.
    current: () => (ringing ? ringing.alarm : null),
    isRinging: () => ringing !== null,
    // The snoozes still to come: { dueAt, alarm } of records that still
    // exist and are on, earliest first.
    snoozed: () => waiting.filter((entry) => entry.state === 'snoozed')
      .map((entry) => ({ dueAt: entry.dueAt, alarm: liveRecord(entry) }))
      .filter((entry) => entry.alarm !== null),
  };
})();

// --- Followers of the alarm's life -----------------------------------------

// A miss stays readable on the status line until the next change (a new
// ringing, a snooze, an edit of the list): a Stop after it shows it again.
let missedNotice = null;

function showMissed(alarm) {
  missedNotice = 'Missed: ' + (alarm.label || 'Alarm') + ', ' + alarm.time;
  const nextText = byId('next-alarm-text');
  if (nextText) {
    nextText.textContent = missedNotice;
    nextText.classList.add('alarm-set');
  }
}

function showRingingOverlay(alarm) {
  const timeElement = byId('alarm-display-time');
  if (timeElement) timeElement.textContent = alarm.time;
  const labelElement = byId('alarm-display-label');
  if (labelElement) labelElement.textContent = alarm.label || 'Alarm';
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.remove('hidden');
  holdFocus(overlay, overlay);
  hideCoveredFace(true);
  // The desktop learns of a ringing alarm from the title: the host raises the
  // window and offers Snooze and Stop in a notification while it reads "Alarm".
  document.title = 'Alarm';

  const snoozeButton = byId('snooze-btn');
  if (snoozeButton) {
    snoozeButton.style.display = alarm.snooze && alarm.snooze.enabled === true ? 'block' : 'none';
  }
}

function hideRingingOverlay() {
  const overlay = byId('alarm-notification');
  releaseFocus(overlay);
  if (overlay) overlay.classList.add('hidden');
  hideCoveredFace(false);
  document.title = RESTING_TITLE;
}

function playTone(alarm) {
  const fade = alarm.fadeEnabled !== false;
  const endVolume = alarmEndVolume(alarm);
  try {
    AudioPlayer.playAlarm(alarm.sound || DEFAULT_SOUND, {
      startVolume: fade ? FADE_START_VOLUME : endVolume,
      endVolume: endVolume,
      duration: fade ? FADE_SECONDS : 0,
    });
  } catch (error) {
    // The overlay still shows; a silent alarm is better than none.
    console.error('Could not play alarm tone:', error);
  }
}

// Changes that come together (a miss and a late ringing in one tick) send
// the schedule once.
let wakeSyncRequested = false;
function requestWakeSync() {
  if (wakeSyncRequested) return;
  wakeSyncRequested = true;
  Promise.resolve().then(() => {
    wakeSyncRequested = false;
    syncWakeSchedule();
  });
}

// The tone and the overlay.
Ringing.onChange((change) => {
  if (change.type === 'ring') {
    showRingingOverlay(change.alarm);
    playTone(change.alarm);
  } else if (change.type === 'snooze' || change.type === 'stop') {
    stopTone();
    hideRingingOverlay();
  }
});

// The status line, the list and the wake schedule.
Ringing.onChange((change) => {
  if (change.type === 'ring' || change.type === 'snooze') missedNotice = null;
  if (change.type === 'snooze') {
    requestWakeSync();
    const nextText = byId('next-alarm-text');
    if (nextText) {
      nextText.textContent = 'Snooze: ' + change.minutes + ' min';
      nextText.classList.add('alarm-set');
    }
  } else if (change.type === 'stop') {
    renderAlarms();
    updateNextAlarm();
    syncWakeSchedule();
  } else if (change.type === 'miss') {
    showMissed(change.alarm);
    // A retired once alarm leaves the list; the render also sends the schedule.
    if (change.retired) renderAlarms();
    else requestWakeSync();
  } else if (change.type === 'ring' && change.late) {
    requestWakeSync();
  }
});

function checkAlarms(now) {
  if (!now) now = new Date();
  const nowMs = now.getTime();
  // The schedule names a moment that has passed: arm the next alarm, also
  // while one rings (its ringing may go on past the next night's wake).
  if (scheduledWakeAt !== null && nowMs >= scheduledWakeAt) {
    scheduledWakeAt = null;
    requestWakeSync();
  }
  // Once a minute: has the moment to wake for moved (the machine's zone
  // changed, the clock was set)? Then the schedule is sent again now, not
  // only when the moment it names has passed.
  const minute = minuteStart(nowMs);
  if (shellInvoke && minute !== wakeCheckMinute) {
    wakeCheckMinute = minute;
    if (sentWakeKey !== null && wakeTargetKey(wakeTarget(now)) !== sentWakeKey) requestWakeSync();
  }
  Ringing.check(nowMs);
}

// How far the shake moves the ringing clock's edges: 5 px sideways and a turn
// of 1 degree about its middle; and the radius of its rounded corners, where
// the face behind shows through.
const SHAKE_SHIFT_PX = 5;
const SHAKE_TURN_RAD = Math.PI / 180;
const RINGING_CORNER_PX = 12;

// How far past its box a face digit's glow still shows: the widest of its
// shadows is blurred by 60 px and a faint colour, under one level of 255
// from about 1.5 times that.
const DIGIT_GLOW_REACH_PX = 90;

// While it rings, the face behind the ringing clock is clipped to the parts
// the shaking clock never covers. Painting is the same, but each frame of the
// shake no longer redraws the hidden parts of the face underneath.
// The face's digits are cut off at the top of that hole as well: a glow is
// blurred over all of the clip's extent it falls in, and the face's clip,
// having a hole, extends over the whole face. Cut at the hole, each digit's
// three glows are blurred over the band above it that shows.
// The clips follow the clocks' sizes and the window's (the web font may come
// late and change the ringing clock's height; the overlay centres it anew).
let coverWatch = null;
// The clips last written: every write of an element's style is a change that
// the page repaints, even with the same value.
const writtenClips = new WeakMap();

function writeClip(element, clip) {
  if ((writtenClips.get(element) || '') === clip) return;
  writtenClips.set(element, clip);
  element.style.clipPath = clip;
}

function hideCoveredFace(hide) {
  const face = document.querySelector('.app-container > .alarm-clock');
  const ringingClock = document.querySelector('#alarm-notification .alarm-clock');
  if (!face) return;
  const shown = hide && ringingClock !== null && ringingClock.offsetParent !== null;
  if (shown && !coverWatch && typeof ResizeObserver === 'function') {
    coverWatch = new ResizeObserver(() => {
      if (Ringing.isRinging()) hideCoveredFace(true);
    });
    for (const element of [face, ringingClock, ringingClock.offsetParent]) coverWatch.observe(element);
  }
  if (!shown && coverWatch) {
    coverWatch.disconnect();
    coverWatch = null;
  }
  const faceBox = face.getBoundingClientRect();
  const hole = shown ? coveredFaceHole(faceBox, ringingClock) : null;
  writeClip(face, hole ? holedClip(faceBox, hole) : '');
  for (const digit of face.querySelectorAll('.digit')) {
    writeClip(digit, hole ? digitCut(digit.getBoundingClientRect(), faceBox, hole) : '');
  }
}

// The part of the face (face coordinates) that the shaking `ringingClock`
// always covers, or null where it covers none of it.
function coveredFaceHole(faceBox, ringingClock) {
  // The layout box, without the shake's transform.
  const width = ringingClock.offsetWidth;
  const height = ringingClock.offsetHeight;
  const turn = Math.sin(SHAKE_TURN_RAD);
  const inX = Math.ceil(SHAKE_SHIFT_PX + turn * height / 2 + RINGING_CORNER_PX) + 1;
  const inY = Math.ceil(turn * width / 2) + 1;
  const overlayBox = ringingClock.offsetParent.getBoundingClientRect();
  const left = overlayBox.left + ringingClock.offsetLeft + inX - faceBox.left;
  const right = overlayBox.left + ringingClock.offsetLeft + width - inX - faceBox.left;
  const top = overlayBox.top + ringingClock.offsetTop + inY - faceBox.top;
  const bottom = overlayBox.top + ringingClock.offsetTop + height - inY - faceBox.top;
  if (left >= right || top >= bottom || top >= faceBox.height || bottom <= 0 || left >= faceBox.width || right <= 0) {
    return null;
  }
  return { left, right, top, bottom };
}

// A clip path for the face with `hole` cut out of it (even-odd fill).
function holedClip(faceBox, hole) {
  const w = faceBox.width;
  const h = faceBox.height;
  const px = (x, y) => x + 'px ' + y + 'px';
  const outline = [px(0, 0), px(w, 0), px(w, h), px(0, h), px(0, 0)];
  const inner = [px(hole.left, hole.top), px(hole.right, hole.top), px(hole.right, hole.bottom),
    px(hole.left, hole.bottom), px(hole.left, hole.top)];
  return 'polygon(evenodd, ' + outline.concat(inner).join(', ') + ')';
}

// A clip for a face digit that keeps what it paints above the face's `hole`,
// or '' when the cut would not lie wholly in the hole (the digit or its glow
// reaches past the hole's sides or below it) or would cut nothing.
function digitCut(box, faceBox, hole) {
  const reach = DIGIT_GLOW_REACH_PX;
  const left = box.left - faceBox.left - reach;
  const right = box.right - faceBox.left + reach;
  const bottom = box.bottom - faceBox.top;
  if (left < hole.left || right > hole.right || bottom + reach > hole.bottom || hole.top >= bottom + reach) return '';
  // Only the bottom edge cuts; the others lie well clear of the glow.
  const clear = '-' + 2 * reach + 'px';
  return 'inset(' + clear + ' ' + clear + ' ' + (bottom - hole.top) + 'px ' + clear + ')';
}

function stopTone() {
  try {
    AudioPlayer.stop();
  } catch (error) {
    console.error('Could not stop alarm tone:', error);
  }
}

function snoozeAlarm() {
  Ringing.snooze();
}

function dismissAlarm() {
  Ringing.stop();
}

function updateNextAlarm() {
  const nextText = byId('next-alarm-text');
  if (!nextText) return;
  if (missedNotice) {
    nextText.textContent = missedNotice;
    nextText.classList.add('alarm-set');
    return;
  }

  const now = new Date();
  const next = AlarmManager.getNextOccurrence(now);
  if (!next) {
    nextText.textContent = 'No alarm set';
    nextText.classList.remove('alarm-set');
    return;
  }

  const offset = AlarmManager.dayOffset(now, next.at);
  let dayText;
  if (offset === 0) dayText = 'Today';
  else if (offset === 1) dayText = 'Tomorrow';
  else dayText = WEEKDAY_NAMES[WEEKDAYS_MAP[next.at.getDay()]];

  const first = next.alarm.label || dayText || 'Alarm';
  nextText.textContent = first + ', ' + next.alarm.time;
  nextText.classList.add('alarm-set');
}

// ---------------------------------------------------------------------------
// Alarm list and editor
// ---------------------------------------------------------------------------

function createElement(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function replaceContent(container, nodes) {
  if (typeof container.replaceChildren === 'function') {
    container.replaceChildren(...nodes);
    return;
  }
  const fragment = document.createDocumentFragment();
  nodes.forEach((node) => fragment.appendChild(node));
  container.textContent = '';
  container.appendChild(fragment);
}

function buildAlarmRow(alarm) {
  const id = alarm.id;
  const row = createElement('div', alarm.enabled ? 'alarm-item' : 'alarm-item disabled');
  row.setAttribute('data-id', id);

  const days = alarmDays(alarm);
  const name = alarm.time + ' ' + (alarm.label || 'Alarm');
  const info = createElement('div', 'alarm-info');
  info.setAttribute('data-alarm-id', id);
  // The info area is the row's button to its editor, for the keyboard and
  // screen readers too; its name says what the letters and badge show.
  info.setAttribute('role', 'button');
  info.tabIndex = 0;
  info.setAttribute('aria-label', 'Edit alarm ' + name + ', ' +
    (alarm.repeatType === 'once' ? 'once, ' : '') +
    WEEKDAYS_MAP.filter((code) => days.includes(code)).map((code) => WEEKDAY_NAMES[code]).join(' '));
  info.addEventListener('click', () => editAlarm(id));
  info.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    editAlarm(id);
  });

  const time = createElement('div', 'alarm-time-display', alarm.time);
  if (alarm.repeatType === 'once') time.appendChild(createElement('span', 'badge-once', 'Once'));
  info.appendChild(time);
  info.appendChild(createElement('div', 'alarm-details', alarm.label || 'Alarm'));

  const mini = createElement('div', 'alarm-days-mini');
  WEEKDAYS_MAP.forEach((code, index) => {
    mini.appendChild(createElement('span', days.includes(code) ? 'active' : '', WEEKDAY_LETTERS[index]));
  });
  info.appendChild(mini);

  const toggle = createElement('label', 'toggle-switch');
  const checkbox = createElement('input', 'alarm-toggle');
  checkbox.type = 'checkbox';
  checkbox.setAttribute('role', 'switch');
  checkbox.setAttribute('aria-label', 'Alarm ' + name);
  checkbox.setAttribute('data-alarm-id', id);
  checkbox.checked = !!alarm.enabled;
  // The switch must never open the editor or reach the panel's click rule.
  checkbox.addEventListener('click', (event) => event.stopPropagation());
  checkbox.addEventListener('change', (event) => {
    event.stopPropagation();
    toggleAlarm(id, checkbox.checked);
  });
  toggle.appendChild(checkbox);
  toggle.appendChild(createElement('span', 'toggle-slider'));

  row.appendChild(info);
  row.appendChild(toggle);
  return row;
}

function renderAlarms() {
  const list = byId('alarms-list');
  const alarms = AlarmManager.getAlarms();

  if (list) {
    const focused = list.contains(document.activeElement) ? document.activeElement : null;
    if (alarms.length === 0) {
      const empty = createElement('div', 'empty-state');
      empty.appendChild(createElement('p', '', 'No alarms set'));
      replaceContent(list, [empty]);
    } else {
      replaceContent(list, alarms.map(buildAlarmRow));
    }
    if (focused) focusInNewList(list, focused);
  }

  updateNextAlarm();
  syncWakeSchedule();
  updateStorageNotice();
}

// The list is rebuilt whole: a focused row or switch is found again by its
// alarm; when that alarm is gone, the Add button takes the focus.
function focusInNewList(list, old) {
  const id = old.getAttribute('data-alarm-id');
  const again = Array.from(list.querySelectorAll('[data-alarm-id]'))
    .find((element) => element.getAttribute('data-alarm-id') === id && element.className === old.className);
  const target = again || byId('add-alarm-btn');
  if (target && typeof target.focus === 'function') target.focus();
}

function toggleAlarm(id, enabled) {
  AlarmManager.updateAlarm(id, { enabled: !!enabled });
  missedNotice = null;
  renderAlarms();
}

function dayCheckboxes() {
  return Array.from(document.querySelectorAll('#alarm-form input[name="days"]'));
}

function setFieldValue(id, value) {
  const field = byId(id);
  if (field) field.value = value;
}

function setChecked(id, checked) {
  const field = byId(id);
  if (field) field.checked = checked;
}

function openNewAlarmModal() {
  editingAlarmId = null;
  const title = byId('modal-title');
  if (title) title.textContent = 'New Alarm';
  const deleteButton = byId('delete-alarm');
  if (deleteButton) deleteButton.classList.add('hidden');

  const form = byId('alarm-form');
  if (form) form.reset();
  // A hidden field's value is its attribute, which a form reset leaves alone.
  setFieldValue('alarm-id', '');
  setFieldValue('alarm-time', '07:00');
  setFieldValue('alarm-sound', DEFAULT_SOUND);
  setFieldValue('volume-slider', 70);
  setChecked('fade-enabled', true);
  setChecked('snooze-enabled', true);
  setFieldValue('snooze-duration', DEFAULT_SNOOZE_MINUTES);
  updateRepeatTypeUI('recurring');
  // Monday to Friday.
  dayCheckboxes().forEach((box, index) => { box.checked = index >= 1 && index <= 5; });

  showEditor();
}

// The dialog keeps its scroll position while hidden: open it at its title
// and time field, not where the last edit left it.
function showEditor() {
  const modal = byId('alarm-modal');
  if (!modal) return;
  modal.classList.remove('hidden');
  const content = modal.querySelector('.modal-content');
  if (content) content.scrollTop = 0;
  holdFocus(content, byId('alarm-time'));
}

function editAlarm(id) {
  const alarm = AlarmManager.getAlarm(id);
  if (!alarm) return;

  editingAlarmId = id;
  const title = byId('modal-title');
  if (title) title.textContent = 'Edit Alarm';
  const deleteButton = byId('delete-alarm');
  if (deleteButton) deleteButton.classList.remove('hidden');

  setFieldValue('alarm-id', id);
  setFieldValue('alarm-time', alarm.time || '');
  setFieldValue('alarm-label', alarm.label || '');
  setFieldValue('alarm-sound', alarm.sound || DEFAULT_SOUND);
  setFieldValue('volume-slider', Math.round(alarmEndVolume(alarm) * 100));
  setChecked('fade-enabled', alarm.fadeEnabled !== false);
  setChecked('snooze-enabled', !(alarm.snooze && alarm.snooze.enabled === false));
  setFieldValue('snooze-duration', alarmSnoozeMinutes(alarm));
  updateRepeatTypeUI(alarm.repeatType || 'recurring');
  const days = alarmDays(alarm);
  dayCheckboxes().forEach((box) => { box.checked = days.includes(box.value); });

  showEditor();
}

function updateRepeatTypeUI(type) {
  document.querySelectorAll('.repeat-type-btn').forEach((button) => {
    setClass(button, 'active', button.getAttribute('data-type') === type);
    button.setAttribute('aria-pressed', String(button.getAttribute('data-type') === type));
  });
  setFieldValue('alarm-repeat-type', type);
}

function closeModal() {
  const modal = byId('alarm-modal');
  if (modal) modal.classList.add('hidden');
  editingAlarmId = null;
  if (modal) releaseFocus(modal.querySelector('.modal-content'));
}

// The field's maxlength already caps typing; this also holds for a pasted or
// scripted value. Counted in characters, so no emoji is cut in half.
function capLabel(text) {
  const characters = Array.from(text);
  return characters.length > LABEL_MAX_LENGTH ? characters.slice(0, LABEL_MAX_LENGTH).join('') : text;
}

// The editor's snooze length, held to the field's offered range so that a
// saved alarm never re-rings at once or only after hours; an empty or
// unreadable field gives the editor's default.
function editorSnoozeMinutes(text) {
  const minutes = parseInt(text, 10);
  if (Number.isNaN(minutes)) return DEFAULT_SNOOZE_MINUTES;
  return Math.min(SNOOZE_MAX_MINUTES, Math.max(SNOOZE_MIN_MINUTES, minutes));
}

function saveAlarm(event) {
  if (event && typeof event.preventDefault === 'function') event.preventDefault();
  console.log('saveAlarm called');

  const field = (id) => byId(id) || {};
  const timeValue = String(field('alarm-time').value || '');
  const label = capLabel(String(field('alarm-label').value || ''));
  const sound = field('alarm-sound').value || DEFAULT_SOUND;
  let volume = parseInt(field('volume-slider').value, 10) / 100;
  if (Number.isNaN(volume)) volume = DEFAULT_END_VOLUME;
  const fadeEnabled = !!field('fade-enabled').checked;
  const repeatType = field('alarm-repeat-type').value || 'recurring';
  const days = dayCheckboxes().filter((box) => box.checked).map((box) => box.value);
  console.log('Form data:', { time: timeValue, label, sound, volume, fadeEnabled, repeatType, days });

  if (days.length === 0) {
    console.log('No days selected');
    showMessage('Please select at least one day.');
    return;
  }

  // An emptied or unreadable time field: a new alarm gets the store's default
  // time; an edited one keeps the time it had, so it can still ring.
  let time = AlarmManager.isUsableTime(timeValue.slice(0, 5)) ? timeValue.slice(0, 5) : '';
  if (!time && editingAlarmId) {
    const existing = AlarmManager.getAlarm(editingAlarmId);
    time = existing && AlarmManager.isUsableTime(existing.time) ? existing.time : '07:00';
  }

  const alarmData = {
    time,
    label,
    sound,
    volume: {
      start: fadeEnabled ? FADE_START_VOLUME : volume,
      end: volume,
      duration: fadeEnabled ? FADE_SECONDS : 0,
    },
    fadeEnabled,
    repeatType,
    days,
    enabled: true,
    snooze: {
      enabled: !!field('snooze-enabled').checked,
      duration: editorSnoozeMinutes(field('snooze-duration').value),
    },
  };
  console.log('Alarm data:', alarmData);

  if (editingAlarmId) {
    console.log('Updating alarm:', editingAlarmId);
    const result = AlarmManager.updateAlarm(editingAlarmId, alarmData);
    console.log('Update result:', result);
  } else {
    console.log('Adding new alarm');
    const result = AlarmManager.addAlarm(alarmData);
    console.log('Add result:', result);
  }

  closeModal();
  missedNotice = null;
  renderAlarms();
}

function deleteCurrentAlarm() {
  console.log('deleteCurrentAlarm called, editingAlarmId:', editingAlarmId);
  if (!editingAlarmId) {
    console.log('No editingAlarmId, returning');
    return;
  }
  console.log('Deleting alarm:', editingAlarmId);
  const result = AlarmManager.deleteAlarm(editingAlarmId);
  console.log('Delete result:', result);
  closeModal();
  missedNotice = null;
  renderAlarms();
}

function previewSound() {
  const select = byId('alarm-sound');
  try {
    AudioPlayer.preview(select && select.value ? select.value : DEFAULT_SOUND);
  } catch (error) {
    console.error('Could not preview tone:', error);
  }
}

// ---------------------------------------------------------------------------
// Display settings: time format, settings panel, sleep mode, window
// ---------------------------------------------------------------------------

function loadTimeFormat() {
  const stored = readSetting('use24HourFormat');
  if (stored !== null) use24HourFormat = stored === 'true';
  updateFormatButton();
}

function saveTimeFormat() {
  writeSetting('use24HourFormat', use24HourFormat ? 'true' : 'false');
}

function updateFormatButton() {
  const label = byId('format-label');
  const button = byId('time-format-btn');
  if (!label || !button) return;
  label.textContent = use24HourFormat ? '24H' : '12H';
  setClass(button, 'active-12h', !use24HourFormat);
}

// A stored record is taken field by field: a field that is missing or of the
// wrong kind keeps its default, so an old or damaged record cannot leave the
// sleep mode with no brightness or window.
function sleepModeFromStored(stored) {
  const settings = Object.assign({}, SLEEP_MODE_DEFAULTS);
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return settings;
  if (typeof stored.enabled === 'boolean') settings.enabled = stored.enabled;
  const brightness = Number(stored.brightness);
  if (typeof stored.brightness === 'number' && Number.isFinite(brightness)) {
    settings.brightness = Math.min(100, Math.max(5, Math.round(brightness)));
  }
  if (typeof stored.autoStartTime === 'string') settings.autoStartTime = stored.autoStartTime;
  if (typeof stored.autoEndTime === 'string') settings.autoEndTime = stored.autoEndTime;
  return settings;
}

function loadSleepModeSettings() {
  const stored = readSetting('sleepModeSettings');
  if (stored) {
    try {
      sleepModeSettings = sleepModeFromStored(JSON.parse(stored));
    } catch (error) {
      console.warn('Unreadable sleep mode settings, keeping the defaults:', error);
      sleepModeSettings = Object.assign({}, SLEEP_MODE_DEFAULTS);
    }
    // Nothing is dimmed yet; the check that follows decides.
    sleepModeSettings.isActive = false;

    setChecked('sleep-mode-toggle', sleepModeSettings.enabled);
    setFieldValue('sleep-brightness', sleepModeSettings.brightness);
    const value = byId('brightness-value');
    if (value) value.textContent = sleepModeSettings.brightness + '%';
    setFieldValue('sleep-auto-start', sleepModeSettings.autoStartTime);
    setFieldValue('sleep-auto-end', sleepModeSettings.autoEndTime);
    if (sleepModeSettings.enabled) {
      const options = byId('sleep-mode-options');
      if (options) options.classList.add('visible');
    }
  }
}

function saveSleepModeSettings() {
  writeSetting('sleepModeSettings', JSON.stringify(sleepModeSettings));
}

function checkSleepModeTime() {
  // Switched off: undim once, not every minute of every day.
  if (!sleepModeSettings.enabled) {
    if (sleepModeSettings.isActive) deactivateSleepMode();
    return;
  }

  const now = new Date();
  const current = now.getHours() * 60 + now.getMinutes();
  const start = minutesOfDay(sleepModeSettings.autoStartTime);
  const end = minutesOfDay(sleepModeSettings.autoEndTime);

  let open;
  if (start > end) open = current >= start || current < end; // across midnight
  else open = current >= start && current < end;

  if (open && !sleepModeSettings.isActive) activateSleepMode();
  else if (!open && sleepModeSettings.isActive) deactivateSleepMode();
}

function applySleepBrightness() {
  document.documentElement.style.setProperty('--sleep-brightness',
    String(sleepModeSettings.brightness / 100));
}

function activateSleepMode() {
  sleepModeSettings.isActive = true;
  applySleepBrightness();
  document.body.classList.add('sleep-mode-active');
  console.log('Sleep Mode activated - Brightness:', sleepModeSettings.brightness + '%');
}

function deactivateSleepMode() {
  sleepModeSettings.isActive = false;
  document.body.classList.remove('sleep-mode-active');
  console.log('Sleep Mode deactivated');
}

function bindSleepModeControls() {
  const toggle = document.getElementById('sleep-mode-toggle');
  if (toggle) {
    toggle.addEventListener('change', () => {
      sleepModeSettings.enabled = toggle.checked;
      const options = document.getElementById('sleep-mode-options');
      if (options) options.classList.toggle('visible', toggle.checked);
      saveSleepModeSettings();
      checkSleepModeTime();
    });
  }

  const slider = document.getElementById('sleep-brightness');
  if (slider) {
    slider.addEventListener('input', () => {
      const brightness = parseInt(slider.value, 10);
      if (Number.isNaN(brightness)) return;
      sleepModeSettings.brightness = brightness;
      const value = document.getElementById('brightness-value');
      if (value) value.textContent = brightness + '%';
      if (sleepModeSettings.isActive) applySleepBrightness();
    });
    slider.addEventListener('change', () => saveSleepModeSettings());
  }

  const start = document.getElementById('sleep-auto-start');
  if (start) {
    start.addEventListener('change', () => {
      sleepModeSettings.autoStartTime = start.value;
      saveSleepModeSettings();
      checkSleepModeTime();
    });
  }

  const end = document.getElementById('sleep-auto-end');
  if (end) {
    end.addEventListener('change', () => {
      sleepModeSettings.autoEndTime = end.value;
      saveSleepModeSettings();
      checkSleepModeTime();
    });
  }
}

async function startWindowDrag() {
  try {
    await shellWindow.getCurrentWindow().startDragging();
  } catch (error) {
    console.log('Dragging not available:', error);
  }
}

async function quitApp() {
  try {
    if (shellWindow) await shellWindow.getCurrentWindow().close();
    else window.close();
  } catch (error) {
    console.error('Could not close app:', error);
  }
}

// ---------------------------------------------------------------------------
// Power: keeping the machine awake
// ---------------------------------------------------------------------------

function loadPowerSettings() {
  const stored = readSetting('preventSleepEnabled');
  if (stored === null) return;
  preventSleepEnabled = stored === 'true';
  setChecked('prevent-sleep-toggle', preventSleepEnabled);
  updatePowerStatus();
  if (preventSleepEnabled) activatePreventSleep();
}

function savePowerSettings() {
  writeSetting('preventSleepEnabled', preventSleepEnabled ? 'true' : 'false');
}

async function activatePreventSleep() {
  if (!shellInvoke) {
    console.log('Native interface not available: sleep prevention needs the Solvane application');
    return;
  }
  try {
    const result = await callHost('prevent_sleep', { minutes: PREVENT_SLEEP_MINUTES });
    console.log('Prevent Sleep:', result);
    updatePowerStatus();
  } catch (error) {
    console.error('Fehler bei prevent_sleep:', error);
  }
}

// Switching off ends the hold at once: a hold of 0 minutes replaces the one
// in force, rather than leaving it to run out hours later.
async function releasePreventSleep() {
  if (!shellInvoke) return;
  try {
    console.log('Prevent Sleep:', await callHost('prevent_sleep', { minutes: 0 }));
  } catch (error) {
    console.error('Fehler bei prevent_sleep:', error);
  }
}

function updatePowerStatus() {
  const status = byId('power-status');
  if (!status) return;
  status.textContent = preventSleepEnabled ?
    '✓ Schlafmodus wird verhindert' : 'Verhindert Schlafmodus wenn Alarm aktiv';
  setClass(status, 'active', preventSleepEnabled);
}

function bindPowerControls() {
  const toggle = document.getElementById('prevent-sleep-toggle');
  if (!toggle) return;
  toggle.addEventListener('change', () => {
    preventSleepEnabled = toggle.checked;
    savePowerSettings();
    if (preventSleepEnabled) activatePreventSleep();
    else releasePreventSleep();
    updatePowerStatus();
  });
}

// ---------------------------------------------------------------------------
// Wake helper and wake schedule
// ---------------------------------------------------------------------------

function updateWakeHelperUI(installed) {
  const dot = byId('helper-status-dot');
  const text = byId('helper-status-text');
  const button = byId('install-helper-btn');
  if (!dot || !text || !button) return;
  dot.className = installed ? 'status-dot active' : 'status-dot inactive';
  text.textContent = installed ? 'Active' : 'Not installed';
  button.textContent = installed ? 'Uninstall Helper' : 'Install Helper';
  button.className = installed ? 'btn-helper-uninstall' : 'btn-helper-install';
}

async function initWakeHelper() {
  const button = byId('install-helper-btn');
  if (button) {
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      toggleWakeHelper();
    });
  }

  if (!shellInvoke) {
    console.log('Native interface not available: the wake helper needs the Solvane application');
    return;
  }

  try {
    const answer = await callHost('is_wake_helper_installed');
    console.log('Wake Helper installed:', answer);
    const installed = answer === true;
    updateWakeHelperUI(installed);

    if (installed) {
      await syncWakeSchedule();
      const status = await callHost('get_wake_helper_status');
      if (status && typeof status.next_wake === 'string' && status.next_wake !== '') {
        const info = byId('wake-helper-info');
        if (info) info.style.display = 'block';
        const next = byId('wake-helper-next');
        if (next) next.textContent = 'Next wake: ' + status.next_wake;
      }
    }
  } catch (error) {
    console.error('Wake helper init error:', error);
  }
}

async function toggleWakeHelper() {
  console.log('toggleWakeHelper called');

  if (!shellInvoke) {
    console.error('Native interface not available: cannot change the wake helper');
    showMessage('The native interface is not available. Please run Solvane as the application to install the wake helper.');
    return;
  }

  const button = byId('install-helper-btn');
  if (!button) return;
  const uninstall = button.textContent.trim() === 'Uninstall Helper';

  button.disabled = true;
  button.textContent = uninstall ? 'Removing...' : 'Installing...';

  try {
    if (uninstall) {
      console.log('Uninstalling wake helper...');
      await callHost('uninstall_wake_helper');
      updateWakeHelperUI(false);
      const info = byId('wake-helper-info');
      if (info) info.style.display = 'none';
    } else {
      console.log('Installing wake helper...');
      const result = await callHost('install_wake_helper');
      console.log('Install result:', result);
      updateWakeHelperUI(true);
      await syncWakeSchedule();
    }
  } catch (error) {
    console.error('Wake helper toggle error:', error);
    showMessage('Error: ' + errorText(error));
    let installed;
    try {
      installed = (await callHost('is_wake_helper_installed')) === true;
    } catch (statusError) {
      installed = false;
    }
    updateWakeHelperUI(installed);
  } finally {
    button.disabled = false;
  }
}

// Local wall-clock text without a zone, seconds always 00: 2026-03-09T06:45:00.
function wakeTimeText(date) {
  return date.getFullYear() + '-' + pad2(date.getMonth() + 1) + '-' + pad2(date.getDate()) +
    'T' + pad2(date.getHours()) + ':' + pad2(date.getMinutes()) + ':00';
}

// What the wake schedule names: the earliest of the next occurrence and the
// snoozes still to come, so a machine asleep during a snooze wakes for it.
// { at (ms), date (the local minute to wake), alarm, alarmTime } or null.
function wakeTarget(now) {
  const nowMs = now.getTime();
  const next = AlarmManager.getNextOccurrence(now);
  let best = next ? { at: next.at.getTime(), date: next.at, alarm: next.alarm, alarmTime: next.alarm.time } : null;
  for (const entry of Ringing.snoozed()) {
    if (entry.dueAt <= nowMs || (best && entry.dueAt >= best.at)) continue;
    // The schedule counts whole minutes: wake at the start of the snooze's.
    const date = new Date(minuteStart(entry.dueAt));
    best = { at: entry.dueAt, date, alarm: entry.alarm, alarmTime: pad2(date.getHours()) + ':' + pad2(date.getMinutes()) };
  }
  return best;
}

function wakeTargetKey(target) {
  return target ? wakeTimeText(target.date) + ' ' + target.alarm.id : '';
}

// A schedule that could not be written means the next alarm will not wake
// the machine: the panel says so, and what to do, until a write succeeds.
function showWakeSyncFailure(error) {
  const note = byId('wake-sync-error');
  if (!note) return;
  note.textContent = error ? 'The wake schedule could not be saved (' + errorText(error) + '), so this ' +
    'computer will not wake for your next alarm. Change or save an alarm to try again; if that fails too, ' +
    'free some disk space or uninstall and install the helper again, which repairs its folder.' : '';
  note.style.display = error ? 'block' : 'none';
}

async function syncWakeSchedule() {
  if (!shellInvoke) return;
  let writing = false;
  try {
    const installed = (await callHost('is_wake_helper_installed')) === true;
    const now = new Date();
    const target = wakeTarget(now);
    sentWakeKey = wakeTargetKey(target);
    if (!installed) return;

    writing = true;
    if (!target) {
      await callHost('update_wake_schedule', { nextWake: null, alarmTime: null, label: null });
      showWakeSyncFailure(null);
      scheduledWakeAt = null;
      console.log('Wake schedule cleared - no active alarms');
      return;
    }

    // The moment the alarm rings as the store's rule gives it, so the wake
    // time is the one the clock rings at, also on daylight-saving days.
    const nextWake = wakeTimeText(target.date);
    const offset = AlarmManager.dayOffset(now, target.date);
    await callHost('update_wake_schedule', {
      nextWake,
      alarmTime: target.alarmTime,
      label: target.alarm.label || 'Alarm',
    });
    showWakeSyncFailure(null);
    scheduledWakeAt = target.at;
    console.log('Wake schedule synced:', nextWake, '(in', offset, 'days)');
  } catch (error) {
    console.error('Sync wake schedule error:', error);
    if (writing) showWakeSyncFailure(error);
  }
}

// ---------------------------------------------------------------------------
// Messages to the user
// ---------------------------------------------------------------------------

// Shown in the page, not with alert(): alert() holds the page's only script
// thread for as long as it is open, and with it the clock's tick, the alarm
// check and the tone. A newer message replaces an open one.
function showMessage(text) {
  const dialog = byId('message-dialog');
  const textElement = byId('message-text');
  if (!dialog || !textElement) {
    console.error('Message not shown:', text);
    return;
  }
  textElement.textContent = text;
  dialog.classList.remove('hidden');
  holdFocus(dialog, byId('message-ok'));
}

function closeMessage() {
  const dialog = byId('message-dialog');
  if (dialog) dialog.classList.add('hidden');
  releaseFocus(dialog);
}

function isMessageOpen() {
  const dialog = byId('message-dialog');
  return !!dialog && !dialog.classList.contains('hidden');
}

// ---------------------------------------------------------------------------
// Keyboard focus
// ---------------------------------------------------------------------------

// The layers that hold the focus while open, the topmost last: the editor,
// a message, the ringing overlay. Each remembers what had the focus before,
// to hand it back when it closes.
const focusLayers = [];
const FOCUSABLE = 'button, input, select, textarea, [href], [tabindex]:not([tabindex="-1"])';

function isShown(element) {
  return !!element && element.isConnected && typeof element.getClientRects === 'function' &&
    element.getClientRects().length > 0;
}

function focusablesIn(container) {
  return Array.from(container.querySelectorAll(FOCUSABLE))
    .filter((element) => !element.disabled && element.type !== 'hidden' && isShown(element));
}

// Takes the focus into a layer that has just been shown (to `target`, or
// its first control). Showing it again while it is open changes nothing.
function holdFocus(container, target) {
  if (!container || focusLayers.some((layer) => layer.container === container)) return;
  focusLayers.push({ container, opener: document.activeElement });
  const first = target || focusablesIn(container)[0];
  if (first && typeof first.focus === 'function') first.focus();
}

// A layer has been hidden: the focus goes back where it was before it
// opened (a list render that follows moves it on to the new row). With its
// opener gone, the panel's Add button or the settings button takes it.
// Nothing focused before means nothing focused after.
function releaseFocus(container) {
  const index = focusLayers.findIndex((layer) => layer.container === container);
  if (index < 0) return;
  const [layer] = focusLayers.splice(index, 1);
  const above = focusLayers[index];
  if (above) {
    // A layer above opened from inside this one: it hands back this one's opener.
    if (container.contains(above.opener)) above.opener = layer.opener;
    return;
  }
  restoreFocus(layer.opener, container);
}

function restoreFocus(opener, closed) {
  if (!opener || opener === document.body || opener === document.documentElement) {
    if (closed.contains(document.activeElement)) document.activeElement.blur();
    return;
  }
  // A row rebuilt while the layer was open is found again by its alarm.
  const list = byId('alarms-list');
  if (!opener.isConnected && list && opener.getAttribute('data-alarm-id') !== null) {
    focusInNewList(list, opener);
    return;
  }
  let target = opener;
  if (!isShown(target)) {
    const panel = getSettingsPanel();
    target = panel && panel.classList.contains('visible') ? byId('add-alarm-btn') : byId('settings-btn');
  }
  if (target && typeof target.focus === 'function') target.focus();
}

// Tab and Shift+Tab go round the controls of the topmost layer instead of
// walking into the hidden page behind it.
function keepFocusInside(event) {
  if (event.key !== 'Tab' || focusLayers.length === 0) return;
  const { container } = focusLayers[focusLayers.length - 1];
  const items = focusablesIn(container);
  const active = document.activeElement;
  const inside = container.contains(active);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const leaving = event.shiftKey ? (!inside || active === first || active === container) : (!inside || active === last);
  if (!leaving) return;
  event.preventDefault();
  (event.shiftKey ? last : first).focus();
}

// The settings panel opens and closes from its button, a click outside it
// and Escape; the button tells which. Closed with the focus inside, the
// focus goes back to the button.
function setPanelOpen(open) {
  const panel = getSettingsPanel();
  if (!panel) return;
  const hadFocus = panel.contains(document.activeElement);
  setClass(panel, 'visible', open);
  const button = byId('settings-btn');
  if (button) button.setAttribute('aria-expanded', String(open));
  if (!open && hadFocus && button) button.focus();
}

// ---------------------------------------------------------------------------
// Bindings and start-up
// ---------------------------------------------------------------------------

function onClick(id, handler) {
  const element = byId(id);
  if (element) element.addEventListener('click', handler);
}

function setupEventListeners() {
  onClick('add-alarm-btn', (event) => {
    event.stopPropagation();
    openNewAlarmModal();
  });
  onClick('close-modal', (event) => {
    event.stopPropagation();
    closeModal();
  });

  const form = byId('alarm-form');
  if (form) {
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      event.stopPropagation();
      console.log('Form submit event');
      saveAlarm(event);
    });
  }
  onClick('save-alarm', (event) => {
    event.preventDefault();
    event.stopPropagation();
    console.log('Save button clicked');
    saveAlarm(event);
  });
  onClick('delete-alarm', (event) => {
    event.preventDefault();
    event.stopPropagation();
    console.log('Delete button clicked');
    deleteCurrentAlarm();
  });

  // Clicks on an open message belong to it: they must not reach the
  // document's rule that closes the settings panel behind it.
  const messageDialog = byId('message-dialog');
  if (messageDialog) messageDialog.addEventListener('click', (event) => event.stopPropagation());
  onClick('message-ok', () => closeMessage());

  onClick('dismiss-btn', () => dismissAlarm());
  onClick('snooze-btn', () => snoozeAlarm());
  onClick('preview-sound', () => previewSound());

  onClick('settings-btn', (event) => {
    event.stopPropagation();
    const panel = getSettingsPanel();
    if (panel) setPanelOpen(!panel.classList.contains('visible'));
  });
  onClick('quit-btn', (event) => {
    event.stopPropagation();
    quitApp();
  });

  // A click outside the open panel closes it, unless the editor is open
  // over it: clicks in the editor belong to the editor.
  document.addEventListener('click', (event) => {
    const modal = byId('alarm-modal');
    if (modal && !modal.classList.contains('hidden')) return;
    const panel = getSettingsPanel();
    if (!panel || !panel.classList.contains('visible')) return;
    const settingsButton = byId('settings-btn');
    const target = event.target;
    if (panel.contains(target)) return;
    if (settingsButton && settingsButton.contains(target)) return;
    setPanelOpen(false);
  });

  // The frameless window is moved by dragging its face; the shell's
  // declarative drag regions do not cover child elements, so start it here.
  const clockBody = byId('clock-body');
  if (clockBody && shellWindow) {
    clockBody.addEventListener('mousedown', (event) => {
      if (event.buttons !== 1) return;
      const target = event.target;
      if (target && typeof target.closest === 'function' && target.closest('button')) return;
      startWindowDrag();
    });
  }

  const modal = byId('alarm-modal');
  if (modal) {
    modal.addEventListener('click', (event) => {
      if (event.target === modal) closeModal();
    });
  }

  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    const overlay = byId('alarm-notification');
    if (overlay && !overlay.classList.contains('hidden')) {
      dismissAlarm();
      return;
    }
    if (isMessageOpen()) {
      closeMessage();
      return;
    }
    const editor = byId('alarm-modal');
    if (editor && !editor.classList.contains('hidden')) {
      closeModal();
      return;
    }
    setPanelOpen(false);
  });
  document.addEventListener('keydown', keepFocusInside);

  onClick('time-format-btn', (event) => {
    event.stopPropagation();
    use24HourFormat = !use24HourFormat;
    updateFormatButton();
    saveTimeFormat();
    updateClock();
  });
}

// Four digits typed into the time field in a row are one time: "0630" is
// 06:30. Chromium moves on to the minutes after two digits; WebKitGTK keeps
// every digit in the hour (0630 became 23:00), so the page reads the digits
// itself and sets the time they spell once the fourth is in. Any other key,
// or a pause, starts over: "06", Right, "30" is left to the field.
const TIME_DIGITS_PAUSE_MS = 2000;

function bindTimeDigits() {
  const input = byId('alarm-time');
  if (!input) return;
  let typed = '';
  let lastAt = 0;
  input.addEventListener('focus', () => { typed = ''; });
  input.addEventListener('keydown', (event) => {
    if (!/^[0-9]$/.test(event.key)) {
      typed = '';
      return;
    }
    const now = Date.now();
    if (now - lastAt > TIME_DIGITS_PAUSE_MS) typed = '';
    lastAt = now;
    typed += event.key;
    if (typed.length < 4) return;
    const hours = typed.slice(0, 2);
    const minutes = typed.slice(2, 4);
    typed = '';
    if (Number(hours) > 23 || Number(minutes) > 59) return;
    // After the field's own handling of this last digit.
    setTimeout(() => { input.value = hours + ':' + minutes; }, 0);
  });
}

function bindRepeatTypeButtons() {
  document.querySelectorAll('.repeat-type-btn').forEach((button) => {
    button.addEventListener('click', () => updateRepeatTypeUI(button.getAttribute('data-type')));
  });
}

// The colon's blink, played by the page. WebKitGTK samples a running CSS
// animation at the display's rate for as long as it runs, even while its
// keyframes hold one value: the blink alone kept about 3 % of a core busy
// all night. The stylesheet's `blink` animation stays the one description
// of the look; the page reads the values the keyframes settle on, stops the
// engine's animation and sets each value once per cycle: at the cycle's start
// and in the middle of the fall, which lasts a hundredth of a second, less
// than one frame of the display, so it is shown as one step: two small
// repaints a second, each of which costs the window a frame. Each value gets
// a rule of the stylesheet for the colon with a `data-blink` index, and a step
// only sets that attribute: the engine then restyles the colon alone, where a
// change to a rule's text restyles the whole page. Not the dots' style
// attributes either: the window watches those for changes that need a fresh
// repaint of the whole page.
// The blink's step at the start of each cycle also beats the clock: it calls
// `onCycle` once per cycle, so the idle face wakes twice a second, not three
// times; a cycle longer than a second would slow the clock, so that one does
// not beat it. Returns whether it beats the clock.
function startColonBlink(onCycle) {
  const dots = Array.from(document.querySelectorAll('.dot'));
  const animations = dots.flatMap((dot) => (typeof dot.getAnimations === 'function'
    ? dot.getAnimations().filter((animation) => animation.animationName === 'blink') : []));
  const sheet = Array.from(document.styleSheets).find((s) => /\/styles\.css$/.test(s.href || ''));
  if (animations.length === 0 || !sheet) return false;

  const colon = dots[0].closest('.colon');
  if (!colon) return false;

  const first = animations[0];
  const cycle = first.effect.getComputedTiming().duration;
  const frames = first.effect.getKeyframes();
  // The cycle keeps the phase it had since the page was shown.
  const started = performance.now() - (first.currentTime || 0);
  first.pause();
  const valueAt = (offset) => {
    first.currentTime = Math.min(offset, 1 - 1 / cycle) * cycle;
    return getComputedStyle(first.effect.target).opacity;
  };
  // A segment that holds its value changes at its end; one that eases
  // changes halfway through, to the value it ends on.
  const stops = [{ at: 0, value: valueAt(0) }];
  for (let i = 1; i < frames.length; i++) {
    if (frames[i].opacity === frames[i - 1].opacity) continue;
    const from = frames[i - 1].computedOffset;
    const to = frames[i].computedOffset;
    const holds = valueAt(to - 1 / cycle) === valueAt(from);
    stops.push({ at: holds ? to : (from + to) / 2, value: valueAt(to) });
  }
  const kept = stops.filter((stop) => stop.at < 1);
  const changes = kept.map((stop) => stop.at);
  try {
    kept.forEach((stop, index) => sheet.insertRule(
      `.colon[data-blink="${index}"] .dot { opacity: ${stop.value}; }`, sheet.cssRules.length));
  } catch (error) {
    // A sheet the page may not edit (loaded from another origin): the
    // engine keeps playing the blink, in the phase it had.
    first.currentTime = performance.now() - started;
    first.play();
    return false;
  }
  animations.forEach((animation) => animation.cancel());

  // Half a millisecond of slack: a timer may fire a hair before its stop,
  // the cycle's end included, where the phase starts over.
  const elapsed = () => performance.now() - started + 0.5;
  const beats = cycle <= 1000;
  let beatCycle = Math.floor(elapsed() / cycle);
  function step() {
    const sinceStart = elapsed();
    const at = sinceStart % cycle;
    let index = 0;
    while (index + 1 < changes.length && changes[index + 1] <= at / cycle) index++;
    colon.dataset.blink = String(index);
    const next = index + 1 < changes.length ? changes[index + 1] : 1;
    // Set for the stop itself. Set half a millisecond short of it, a timer
    // that came on time woke just before the cycle's end, changed nothing
    // and waited one more millisecond: three wake-ups a second, not two.
    setTimeout(step, Math.max(1, next * cycle - at + 0.5));
    // Any step in a new cycle beats the clock, the first one late included;
    // after the next step is set, so a beat that throws stops neither.
    const cycleNow = Math.floor(sinceStart / cycle);
    if (beats && cycleNow !== beatCycle) {
      beatCycle = cycleNow;
      onCycle();
    }
  }
  step();
  return beats;
}

const PAGE_ELEMENT_IDS = [
  'hour1', 'hour2', 'min1', 'min2', 'am-indicator', 'pm-indicator', 'next-alarm-text',
  'alarm-notification', 'alarm-display-time', 'alarm-display-label', 'snooze-btn', 'dismiss-btn',
  'alarms-list', 'add-alarm-btn', 'alarm-modal', 'modal-title', 'close-modal', 'alarm-form',
  'alarm-id', 'alarm-time', 'alarm-label', 'alarm-repeat-type', 'alarm-sound', 'preview-sound',
  'volume-slider', 'fade-enabled', 'snooze-enabled', 'snooze-duration', 'delete-alarm',
  'save-alarm', 'settings-btn', 'quit-btn',
];

function init() {
  PAGE_ELEMENT_IDS.forEach(byId);
  getSettingsPanel();

  setupEventListeners();
  bindRepeatTypeButtons();
  bindTimeDigits();
  loadTimeFormat();

  Ringing.resume();
  updateClock();

  renderAlarms();

  loadSleepModeSettings();
  checkSleepModeTime();
  setInterval(checkSleepModeTime, 60000);

  loadPowerSettings();
  initWakeHelper();

  setInterval(() => {
    if (preventSleepEnabled) activatePreventSleep();
  }, PREVENT_SLEEP_RENEW_MS);

  // The clock's tick, once a second: beaten by the colon's blink where the
  // page plays it, or by an interval of its own, also when the blink fails.
  let beaten = false;
  try {
    beaten = startColonBlink(updateClock);
  } catch (error) {
    console.error('Colon blink failed:', error);
  }
  if (!beaten) setInterval(updateClock, 1000);

  console.log('Solvane - Initialized');
}

bindSleepModeControls();
bindPowerControls();
document.addEventListener('DOMContentLoaded', init);

// The notification's Snooze and Stop come back from the host as this event.
document.addEventListener('solvane-notification-action', (event) => {
  if (!Ringing.isRinging()) return;
  const snoozeButton = byId('snooze-btn');
  if (event.detail === 'stop') dismissAlarm();
  else if (event.detail === 'snooze' && snoozeButton && snoozeButton.style.display !== 'none') snoozeAlarm();
});
