// Solvane page logic: the clock face and alarm engine, the alarm list and
// editor, the display settings, the power and wake-helper panel, and start-up.
// A plain browser script sharing one global scope with storage.js,
// audio-player.js and alarm-manager.js, which load before it.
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

let currentlyRingingAlarm = null;
// The moment (ms) of the occurrence ringing now; null for a snoozed copy.
let ringingOccurrence = null;
// The last moment (ms) the check looked at the alarms: the next check rings
// what came due since then, so a tick that arrives late still finds them.
let lastCheckedAt = null;
// Occurrences ('id@ms' to ms) already rung or reported missed, and those for
// which the screen was woken, so each is handled once.
const handledOccurrences = new Map();
const screenWakes = new Map();
// The moment (ms) of the alarm named in the wake schedule last sent.
let scheduledWakeAt = null;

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

// Fallbacks for records that lack tone settings (imports, older data).
const DEFAULT_SOUND = 'gentle-rise';
const DEFAULT_END_VOLUME = 0.7;
const DEFAULT_SNOOZE_MINUTES = 9;
const SNOOZE_MIN_MINUTES = 1;
const SNOOZE_MAX_MINUTES = 30;
const FADE_START_VOLUME = 0.1;
const FADE_SECONDS = 30;

// How late an alarm still rings after the page was held up (the machine
// resumed from sleep after the alarm's minute, or the page stalled). A person
// woken up to ten minutes late still wants the alarm, which is then at worst
// a short snooze; much later, a sudden ring is more surprise than help, and
// the status line tells of the miss instead.
const CATCH_UP_GRACE_MS = 10 * 60 * 1000;
// A ringing cut off by a reload (the page's process died) rings again; one
// older than this belongs to a run long over (switched off while ringing).
const RESUME_RINGING_MS = 12 * 60 * 60 * 1000;
const SCREEN_WAKE_LEAD_MS = 30 * 1000;
const MAX_TIMER_MS = 2147483647;
// Where the ringing alarm and the pending snoozes are kept, so that a reload
// of the page resumes them.
const RINGING_ITEM = 'ringingAlarm';
const SNOOZES_ITEM = 'snoozedAlarms';
// The last occurrence whose ringing ended (Stop or Snooze): a reload still in
// its minute (the page's process died right after) must not ring it again.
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
    if (!weekdayItems) weekdayItems = Array.from(document.querySelectorAll('.weekday-item'));
    for (const item of weekdayItems) {
      setClass(item, 'active', item.getAttribute('data-day') === today);
    }
    drawnFace.today = today;
  }

  checkAlarms(now);
}

function occurrenceKey(alarm, at) {
  return alarm.id + '@' + at;
}

// Entries older than a day can no longer come due again.
function forgetOld(map, nowMs) {
  for (const [key, at] of map) {
    if (at < nowMs - 24 * 60 * 60 * 1000) map.delete(key);
  }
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

// The latest occurrence of the alarm after `fromMs` and at or before `nowMs`,
// or null: after a long gap only the most recent one counts.
function dueOccurrence(alarm, fromMs, nowMs) {
  let due = null;
  let next = momentAfter(alarm, fromMs);
  for (let guard = 0; next !== null && next <= nowMs && guard < 1000; guard++) {
    due = next;
    next = momentAfter(alarm, due);
  }
  return due;
}

function ringingAlarms() {
  return AlarmManager.getAlarms().filter((alarm) =>
    alarm && alarm.enabled && AlarmManager.isUsableTime(alarm.time));
}

// Half a minute ahead of an occurrence, ask the host to light the screen;
// once per occurrence, at the first tick inside that half minute.
function wakeScreenAhead(alarms, nowMs) {
  if (!shellInvoke) return;
  for (const alarm of alarms) {
    const at = momentAfter(alarm, nowMs);
    if (at === null || at - nowMs > SCREEN_WAKE_LEAD_MS) continue;
    const key = occurrenceKey(alarm, at);
    if (screenWakes.has(key)) continue;
    screenWakes.set(key, at);
    console.log('Waking screen, alarm in', Math.ceil((at - nowMs) / 1000), 'seconds');
    callHost('wake_screen').catch((error) => console.error('Wake screen error:', error));
  }
}

function reportMissed(alarm) {
  console.warn('Missed alarm:', alarm.label || alarm.time, alarm.time);
  // Stays until the next refresh of the line (a change or a Stop).
  const nextText = byId('next-alarm-text');
  if (nextText) {
    nextText.textContent = 'Missed: ' + (alarm.label || 'Alarm') + ', ' + alarm.time;
    nextText.classList.add('alarm-set');
  }
}

function checkAlarms(now) {
  if (!now) now = new Date();
  const nowMs = now.getTime();
  let resync = false;
  // The schedule names a moment that has passed: arm the next alarm, also
  // while one rings (its ringing may go on past the next night's wake).
  if (scheduledWakeAt !== null && nowMs >= scheduledWakeAt) {
    scheduledWakeAt = null;
    resync = true;
  }
  if (!currentlyRingingAlarm) fireDueSnoozes(nowMs);
  if (!currentlyRingingAlarm) resync = checkDueAlarms(nowMs) || resync;
  if (resync) syncWakeSchedule();
}

// Rings what came due since the last check: at most one alarm per tick.
// An alarm of the current minute rings as usual; one whose minute has passed
// (the page slept or stalled) rings late within the grace window, and is
// reported missed beyond it. Returns true when the wake schedule must be
// sent again.
function checkDueAlarms(nowMs) {
  // The first check looks at the current minute only.
  const fromMs = lastCheckedAt === null ? minuteStart(nowMs) - 1 : Math.min(lastCheckedAt, nowMs);
  lastCheckedAt = nowMs;
  forgetOld(handledOccurrences, nowMs);
  forgetOld(screenWakes, nowMs);

  const alarms = ringingAlarms();
  wakeScreenAhead(alarms, nowMs);

  const due = [];
  for (const alarm of alarms) {
    const at = dueOccurrence(alarm, fromMs, nowMs);
    if (at === null || handledOccurrences.has(occurrenceKey(alarm, at))) continue;
    due.push({ alarm, at });
  }
  if (due.length === 0) return false;
  // Earliest first; equal moments keep the list's order (time, then created).
  due.sort((a, b) => a.at - b.at);

  const currentMinute = minuteStart(nowMs);
  const ring = due.find((entry) => nowMs - entry.at <= CATCH_UP_GRACE_MS);
  let resync = false;
  for (const entry of due) {
    if (entry === ring || entry.at >= currentMinute) continue;
    // Passed while the page was held up and not the one that rings now.
    handledOccurrences.set(occurrenceKey(entry.alarm, entry.at), entry.at);
    reportMissed(entry.alarm);
    resync = true;
  }
  if (ring) {
    const late = ring.at < currentMinute;
    handledOccurrences.set(occurrenceKey(ring.alarm, ring.at), ring.at);
    if (late) console.warn('Ringing late:', ring.alarm.label || ring.alarm.time, (nowMs - ring.at) / 1000, 's');
    console.log('Triggering alarm:', ring.alarm.label || ring.alarm.time, 'at second:', new Date(nowMs).getSeconds());
    triggerAlarm(ring.alarm, ring.at);
    resync = resync || late;
  }
  return resync;
}

function triggerAlarm(alarm, occurrence, since) {
  currentlyRingingAlarm = alarm;
  ringingOccurrence = typeof occurrence === 'number' ? occurrence : null;
  // Kept so that a reload (the page's process died) rings it again.
  writeSetting(RINGING_ITEM, JSON.stringify({
    alarm: alarm, occurrence: ringingOccurrence, since: typeof since === 'number' ? since : Date.now(),
  }));

  const timeElement = byId('alarm-display-time');
  if (timeElement) timeElement.textContent = alarm.time;
  const labelElement = byId('alarm-display-label');
  if (labelElement) labelElement.textContent = alarm.label || 'Alarm';
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.remove('hidden');
  holdFocus(overlay, overlay);
  hideCoveredFace(true);

  const snoozeButton = byId('snooze-btn');
  if (snoozeButton) {
    snoozeButton.style.display = alarm.snooze && alarm.snooze.enabled === true ? 'block' : 'none';
  }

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

// The ringing is over: alarms of the current minute may still ring (a second
// alarm of the same minute); those whose minute passed while this one rang
// are not rung late.
function endRinging() {
  releaseFocus(byId('alarm-notification'));
  hideCoveredFace(false);
  if (ringingOccurrence !== null) {
    writeSetting(ENDED_ITEM, JSON.stringify({ id: currentlyRingingAlarm.id, occurrence: ringingOccurrence }));
  }
  currentlyRingingAlarm = null;
  ringingOccurrence = null;
  removeSetting(RINGING_ITEM);
  lastCheckedAt = minuteStart(Date.now()) - 1;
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
      if (currentlyRingingAlarm) hideCoveredFace(true);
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

// ---------------------------------------------------------------------------
// Pending snoozes: kept in local storage with their due moment, armed with a
// timer and looked at by every check, so that neither a reload nor a timer
// held up by sleep loses one.
// ---------------------------------------------------------------------------

let pendingSnoozes = [];
let snoozeSerial = 0;

function saveSnoozes() {
  if (pendingSnoozes.length === 0) removeSetting(SNOOZES_ITEM);
  else writeSetting(SNOOZES_ITEM, JSON.stringify(pendingSnoozes.map((entry) =>
    ({ dueAt: entry.dueAt, alarm: entry.alarm, occurrence: entry.occurrence }))));
}

// `occurrence` is the moment of the ringing that was snoozed (null when a
// snooze itself was snoozed): a reload in that same minute must not ring it
// again.
function armSnooze(alarm, dueAt, occurrence) {
  const entry = { serial: ++snoozeSerial, dueAt, alarm, occurrence: typeof occurrence === 'number' ? occurrence : null };
  pendingSnoozes.push(entry);
  // A timer cannot wait beyond 2^31-1 ms (it would fire at once), and one
  // that fires early changes nothing: the check fires the snooze when due.
  const delay = Math.min(MAX_TIMER_MS, Math.max(0, dueAt - Date.now()));
  setTimeout(() => {
    if (Date.now() >= entry.dueAt) fireSnooze(entry, Date.now());
  }, delay);
  return entry;
}

// A snooze that comes due while another alarm rings is dropped; one found
// long after its moment (the machine slept) is reported missed.
function fireSnooze(entry, nowMs) {
  const index = pendingSnoozes.indexOf(entry);
  if (index === -1) return;
  pendingSnoozes.splice(index, 1);
  saveSnoozes();
  if (currentlyRingingAlarm) return;
  if (nowMs - entry.dueAt > CATCH_UP_GRACE_MS) {
    reportMissed(entry.alarm);
    syncWakeSchedule();
    return;
  }
  triggerAlarm(entry.alarm, null);
}

function fireDueSnoozes(nowMs) {
  const due = pendingSnoozes.filter((entry) => entry.dueAt <= nowMs);
  for (const entry of due) {
    if (currentlyRingingAlarm) break;
    fireSnooze(entry, nowMs);
  }
}

// Start-up, before the first check: ring again what rang when the page went
// away (its process died), so the check does not ring it a second time.
function resumeRinging() {
  const nowMs = Date.now();
  const ringing = readJsonSetting(RINGING_ITEM);
  if (ringing && ringing.alarm && typeof ringing.alarm === 'object' && typeof ringing.since === 'number' &&
      ringing.since <= nowMs && nowMs - ringing.since < RESUME_RINGING_MS) {
    const occurrence = typeof ringing.occurrence === 'number' ? ringing.occurrence : null;
    if (occurrence !== null) handledOccurrences.set(occurrenceKey(ringing.alarm, occurrence), occurrence);
    console.log('Resuming ringing alarm:', ringing.alarm.label || ringing.alarm.time);
    triggerAlarm(ringing.alarm, occurrence, ringing.since);
  } else if (ringing) {
    removeSetting(RINGING_ITEM);
  }
  // Left in place: an older one only marks an occurrence that cannot come
  // due again.
  const ended = readJsonSetting(ENDED_ITEM);
  if (ended && typeof ended.occurrence === 'number') {
    handledOccurrences.set(occurrenceKey(ended, ended.occurrence), ended.occurrence);
  }
  // The occurrences that were snoozed have rung: a reload still inside their
  // minute would otherwise ring them afresh, and the snooze, coming due
  // while that ringing goes on, would be dropped.
  const snoozes = readJsonSetting(SNOOZES_ITEM);
  if (!Array.isArray(snoozes)) return;
  for (const stored of snoozes) {
    if (stored && typeof stored.occurrence === 'number' && stored.alarm && typeof stored.alarm === 'object') {
      handledOccurrences.set(occurrenceKey(stored.alarm, stored.occurrence), stored.occurrence);
    }
  }
}

// Start-up, after the first list render: re-arm the snoozes still pending.
// One that came due meanwhile fires from its timer right after start-up, so
// a miss it reports is not overwritten by the first render.
function resumeSnoozes() {
  const snoozes = readJsonSetting(SNOOZES_ITEM);
  if (!Array.isArray(snoozes)) return;
  for (const stored of snoozes) {
    if (stored && typeof stored.dueAt === 'number' && stored.alarm && typeof stored.alarm === 'object') {
      armSnooze(stored.alarm, stored.dueAt, stored.occurrence);
    }
  }
  saveSnoozes();
}

function snoozeAlarm() {
  if (!currentlyRingingAlarm) return;

  stopTone();
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.add('hidden');

  const minutes = alarmSnoozeMinutes(currentlyRingingAlarm);
  // A copy, so that the re-ringing does not depend on later edits of the record.
  armSnooze(Object.assign({}, currentlyRingingAlarm), Date.now() + minutes * 60000, ringingOccurrence);
  saveSnoozes();
  endRinging();

  const nextText = byId('next-alarm-text');
  if (nextText) {
    nextText.textContent = 'Snooze: ' + minutes + ' min';
    nextText.classList.add('alarm-set');
  }
}

function dismissAlarm() {
  stopTone();
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.add('hidden');

  // A snoozed copy may be older than the record: the alarm was made
  // recurring meanwhile. Only a record that is still "once" goes.
  const alarm = currentlyRingingAlarm;
  if (alarm && alarm.repeatType === 'once') {
    const stored = AlarmManager.getAlarm(alarm.id);
    if (stored && stored.repeatType === 'once') {
      AlarmManager.deleteAlarm(alarm.id);
      console.log('Once alarm deleted:', alarm.id);
    }
  }
  endRinging();

  renderAlarms();
  updateNextAlarm();
  syncWakeSchedule();
}

function updateNextAlarm() {
  const nextText = byId('next-alarm-text');
  if (!nextText) return;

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
  if (!sleepModeSettings.enabled) {
    deactivateSleepMode();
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

async function syncWakeSchedule() {
  if (!shellInvoke) return;
  try {
    const installed = (await callHost('is_wake_helper_installed')) === true;
    if (!installed) return;

    const now = new Date();
    const next = AlarmManager.getNextOccurrence(now);
    if (!next) {
      await callHost('update_wake_schedule', { nextWake: null, alarmTime: null, label: null });
      scheduledWakeAt = null;
      console.log('Wake schedule cleared - no active alarms');
      return;
    }

    // The moment the alarm rings as the store's rule gives it, so the wake
    // time is the one the clock rings at, also on daylight-saving days.
    const nextWake = wakeTimeText(next.at);
    const offset = AlarmManager.dayOffset(now, next.at);
    await callHost('update_wake_schedule', {
      nextWake,
      alarmTime: next.alarm.time,
      label: next.alarm.label || 'Alarm',
    });
    scheduledWakeAt = next.at.getTime();
    console.log('Wake schedule synced:', nextWake, '(in', offset, 'days)');
  } catch (error) {
    console.error('Sync wake schedule error:', error);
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
function startColonBlink() {
  const dots = Array.from(document.querySelectorAll('.dot'));
  const animations = dots.flatMap((dot) => (typeof dot.getAnimations === 'function'
    ? dot.getAnimations().filter((animation) => animation.animationName === 'blink') : []));
  const sheet = Array.from(document.styleSheets).find((s) => /\/styles\.css$/.test(s.href || ''));
  if (animations.length === 0 || !sheet) return;

  const colon = dots[0].closest('.colon');
  if (!colon) return;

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
    return;
  }
  animations.forEach((animation) => animation.cancel());

  function step() {
    // Half a millisecond of slack: a timer may fire a hair before its stop.
    const phase = (((performance.now() - started) % cycle) + 0.5) / cycle;
    let index = 0;
    while (index + 1 < changes.length && changes[index + 1] <= phase) index++;
    colon.dataset.blink = String(index);
    const next = index + 1 < changes.length ? changes[index + 1] : 1;
    setTimeout(step, Math.max(1, (next - phase) * cycle));
  }
  step();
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
  loadTimeFormat();

  resumeRinging();
  updateClock();
  setInterval(updateClock, 1000);

  renderAlarms();
  resumeSnoozes();

  loadSleepModeSettings();
  checkSleepModeTime();
  setInterval(checkSleepModeTime, 60000);

  loadPowerSettings();
  initWakeHelper();

  setInterval(() => {
    if (preventSleepEnabled) activatePreventSleep();
  }, PREVENT_SLEEP_RENEW_MS);

  startColonBlink();

  console.log('Solvane - Initialized');
}

bindSleepModeControls();
bindPowerControls();
document.addEventListener('DOMContentLoaded', init);

// The desktop learns of a ringing alarm from the document's title ("Alarm"
// while the overlay shows), and its notification's Snooze and Stop come back
// as this event.
document.addEventListener('solvane-notification-action', (event) => {
  const overlay = byId('alarm-notification');
  if (!overlay || overlay.classList.contains('hidden')) return;
  const snoozeButton = byId('snooze-btn');
  if (event.detail === 'stop') dismissAlarm();
  else if (event.detail === 'snooze' && snoozeButton && snoozeButton.style.display !== 'none') snoozeAlarm();
});
document.addEventListener('DOMContentLoaded', () => {
  const overlay = byId('alarm-notification');
  if (!overlay || typeof MutationObserver !== 'function') return;
  const restingTitle = document.title;
  const follow = () => { document.title = overlay.classList.contains('hidden') ? restingTitle : 'Alarm'; };
  new MutationObserver(follow).observe(overlay, { attributes: true, attributeFilter: ['class'] });
  follow();
});
