// The alarm list: kept in memory, written whole through Storage after every
// change, and the one place that answers "which alarm comes next".
const AlarmManager = (function () {
  // Storage adds its own "wecker-app-" in front, so the item carries the
  // prefix twice; existing installations keep their list under that name.
  const STORAGE_KEY = 'wecker-app-alarms';
  // Sunday first: the position equals Date#getDay().
  const DAY_CODES = Object.freeze(['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa']);
  // The page's record defaults, in one place; the two sets differ on purpose.
  // What a new record gets for a field its maker leaves out (addAlarm), and
  // what a tone plays with when given no volume: weekdays at seven, a fade
  // from a tenth to full over half a minute, a short snooze.
  const NEW_ALARM = Object.freeze({
    time: '07:00',
    repeatType: 'recurring',
    days: Object.freeze(['mo', 'di', 'mi', 'do', 'fr']),
    sound: 'gentle-rise',
    volume: Object.freeze({ start: 0.1, end: 1.0, duration: 30 }),
    snoozeMinutes: 5
  });
    // What a record read from older data or an import falls back to where it
    // lacks a tone setting, and what the editor offers for a new alarm: a
    // moderate volume and the longer snooze.
  const RECORD_FALLBACKS = Object.freeze({
    sound: 'gentle-rise',
    endVolume: 0.7,
    snoozeMinutes: 9
  });
  const TIME_PATTERN = /^([01]\d|2[0-3]):[0-5]\d$/;

  let alarms = [];

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function generateId() {
    return 'alarm-' + Date.now() + '-' + Math.random().toString(36).slice(2, 11);
  }

  // Rows, the editor, Delete and a resumed ringing all find a record by its
  // id, so two records sharing one (or one without any) would be confused
  // or could not be deleted: the later one gets a new id.
  function withUniqueIds(records) {
    const seen = new Set();
    let repaired = false;
    const result = records.map((record) => {
      if (typeof record.id === 'string' && record.id !== '' && !seen.has(record.id)) {
        seen.add(record.id);
        return record;
      }
      repaired = true;
      let id = generateId();
      while (seen.has(id)) id = generateId();
      seen.add(id);
      return Object.assign({}, record, { id: id });
    });
    return { records: result, repaired: repaired };
  }

  function loadAlarms() {
    const stored = Storage.get(STORAGE_KEY);
    // Anything but a list of records (a hand-edited or foreign item) would
    // break every reader of the list, so it loads as no alarms.
    const unique = withUniqueIds(Array.isArray(stored) ? stored.filter(isRecord) : []);
    alarms = unique.records;
    // Written back at once, so the repaired ids stay the same next time.
    if (unique.repaired) saveAlarms();
    return alarms;
  }

  // A failed write is not reported to the caller: the change lives on in
  // memory and the next successful save writes it. The page asks
  // `lastSaveFailed` to tell the user that changes are not kept.
  let saveFailed = false;
  function saveAlarms() {
    saveFailed = !Storage.set(STORAGE_KEY, alarms);
  }

  function lastSaveFailed() {
    return saveFailed;
  }

  function byTime(a, b) {
    return String(a.time).localeCompare(String(b.time));
  }

  function pad(number) {
    return String(number).padStart(2, '0');
  }

  // Only a 24-hour HH:MM text can ring; "", "7:00" or "25:99" (an old edit
  // or an import) are listed but skipped by the clock and the schedule.
  function isUsableTime(text) {
    return typeof text === 'string' && TIME_PATTERN.test(text);
  }

  // The start of the minute holding `ms` (zones keep whole-minute offsets).
  function minuteStart(ms) {
    return ms - (((ms % 60000) + 60000) % 60000);
  }

  // The next-occurrence rule, shared by the clock's check, the status line
  // and the wake schedule: the first moment strictly after `afterMs` at
  // which the alarm rings, as a Date, or null when it never rings. The
  // moment is the alarm's wall-clock time on one of its days as the local
  // zone reads it: a time that does not exist that day (the clocks go
  // forward) is moved forward by the gap, and a time that exists twice
  // (the clocks go back) is its first occurrence, so each day gives
  // exactly one moment.
  function occurrenceAfter(alarm, afterMs) {
    if (!isRecord(alarm) || !isUsableTime(alarm.time) || !Array.isArray(alarm.days)) return null;
    const hours = Number(alarm.time.slice(0, 2));
    const minutes = Number(alarm.time.slice(3, 5));
    const from = new Date(afterMs);
    const year = from.getFullYear();
    const month = from.getMonth();
    const date = from.getDate();
    const weekday = from.getDay();
    // Offset 7 is the same weekday a week on, always later than `afterMs`.
    for (let offset = 0; offset <= 7; offset++) {
      // Weekdays follow the calendar's days whatever the clocks do on them,
      // so no date needs building for a day the alarm does not ring on.
      if (!alarm.days.includes(DAY_CODES[(weekday + offset) % 7])) continue;
      const moment = new Date(year, month, date + offset, hours, minutes, 0, 0);
      if (moment.getTime() > afterMs) return moment;
    }
    return null;
  }

  // When the alarm rings next, seen from `now`: an alarm in the current
  // minute counts as passed.
  function nextOccurrence(alarm, now) {
    const ms = now instanceof Date ? now.getTime() : now;
    return occurrenceAfter(alarm, minuteStart(ms));
  }

  // Whole calendar days from the local date of `now` to that of `moment`.
  function dayOffset(now, moment) {
    const a = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
    const b = Date.UTC(moment.getFullYear(), moment.getMonth(), moment.getDate());
    return Math.round((b - a) / 86400000);
  }

  // A plain-number volume means the end volume; readers treat it so, and
  // merging must not lose it.
  function volumeFields(volume) {
    if (isRecord(volume)) return volume;
    if (typeof volume === 'number' && Number.isFinite(volume)) return { end: volume };
    return {};
  }

  function getAlarms() {
    // An empty list may only mean storage was not ready yet: look again.
    if (alarms.length === 0) loadAlarms();
    // Array#sort is stable, so equal times keep their stored order.
    return alarms.slice().sort(byTime);
  }

  function getAlarm(id) {
    return alarms.find((alarm) => alarm.id === id);
  }

  function addAlarm(alarmData) {
    const data = isRecord(alarmData) ? alarmData : {};
    const volume = volumeFields(data.volume);
    const snooze = isRecord(data.snooze) ? data.snooze : {};
    const snoozeMinutes = snooze.duration;
    const alarm = {
      id: generateId(),
      time: data.time || NEW_ALARM.time,
      label: data.label ?? '',
      enabled: data.enabled !== false,
      repeatType: data.repeatType || NEW_ALARM.repeatType,
      // A copy, so the caller's array cannot change the stored record.
      days: (Array.isArray(data.days) ? data.days : NEW_ALARM.days).slice(),
      sound: data.sound || NEW_ALARM.sound,
      volume: {
        start: volume.start ?? NEW_ALARM.volume.start,
        end: volume.end ?? NEW_ALARM.volume.end,
        duration: volume.duration ?? NEW_ALARM.volume.duration
      },
      fadeEnabled: data.fadeEnabled !== false,
      snooze: {
        enabled: snooze.enabled !== false,
        duration: typeof snoozeMinutes === 'number' && Number.isFinite(snoozeMinutes) &&
                    snoozeMinutes !== 0 ? snoozeMinutes : NEW_ALARM.snoozeMinutes
      },
      createdAt: new Date().toISOString()
    };
    alarms.push(alarm);
    saveAlarms();
    return alarm;
  }

  function updateAlarm(id, updates) {
    const index = alarms.findIndex((alarm) => alarm.id === id);
    if (index === -1) return null;
    const old = alarms[index];
    const changes = isRecord(updates) ? updates : {};
    // A fresh object, so a record a caller still holds (the ringing one)
    // keeps the values it had.
    const updated = Object.assign({}, old, changes);
    updated.volume = Object.assign({}, volumeFields(old.volume), volumeFields(changes.volume));
    updated.snooze = Object.assign({},
      isRecord(old.snooze) ? old.snooze : {},
      isRecord(changes.snooze) ? changes.snooze : {});
    updated.repeatType = changes.repeatType || old.repeatType || 'recurring';
    // The id is the record's identity; an update cannot take it away.
    updated.id = old.id;
    updated.updatedAt = new Date().toISOString();
    alarms[index] = updated;
    saveAlarms();
    return updated;
  }

  function deleteAlarm(id) {
    const index = alarms.findIndex((alarm) => alarm.id === id);
    if (index === -1) return false;
    alarms.splice(index, 1);
    saveAlarms();
    return true;
  }

  function toggleAlarm(id) {
    const alarm = getAlarm(id);
    if (!alarm) return null;
    return updateAlarm(id, { enabled: !alarm.enabled });
  }

  // The enabled alarm that rings first after the current minute, with the
  // moment it rings: { alarm, at } or null. Equal moments go to the earlier
  // time text, then to the stored order. Alarms that can never ring (no
  // usable time, no known day) are never next.
  function getNextOccurrence(now) {
    const when = now instanceof Date ? now : new Date();
    let best = null;
    for (const alarm of alarms.slice().sort(byTime)) {
      if (!isRecord(alarm) || !alarm.enabled) continue;
      const at = nextOccurrence(alarm, when);
      if (at && (!best || at.getTime() < best.at.getTime())) best = { alarm: alarm, at: at };
    }
    return best;
  }

  function getNextAlarm() {
    const next = getNextOccurrence(new Date());
    return next ? next.alarm : null;
  }

  function clearAllAlarms() {
    alarms = [];
    saveAlarms();
  }

  function exportAlarms() {
    return JSON.stringify(alarms, null, 2);
  }

  // The clock compares HH:MM texts and looks codes up in `days`; a record
  // without them would be shown wrongly or never ring, so such an import
  // is refused as a whole and the current list stays.
  function checkImported(element, position) {
    if (!isRecord(element)) {
      throw new Error('Ungültiger Eintrag an Position ' + position);
    }
    if (typeof element.time !== 'string' || !TIME_PATTERN.test(element.time)) {
      throw new Error('Ungültige Uhrzeit an Position ' + position);
    }
    if (!Array.isArray(element.days) || !element.days.every((code) => DAY_CODES.includes(code))) {
      throw new Error('Ungültige Wochentage an Position ' + position);
    }
  }

  function importAlarms(jsonString) {
    try {
      const data = JSON.parse(jsonString);
      if (!Array.isArray(data)) throw new Error('Ungültiges Format');
      const imported = withUniqueIds(data.map((element, position) => {
        checkImported(element, position);
        return Object.assign({}, element);
      })).records;
      alarms = imported;
      saveAlarms();
      return true;
    } catch (e) {
      console.error('Import fehlgeschlagen:', e);
      return false;
    }
  }

  loadAlarms();

  return {
    getAlarms: getAlarms,
    getAlarm: getAlarm,
    addAlarm: addAlarm,
    updateAlarm: updateAlarm,
    deleteAlarm: deleteAlarm,
    toggleAlarm: toggleAlarm,
    getNextAlarm: getNextAlarm,
    getNextOccurrence: getNextOccurrence,
    occurrenceAfter: occurrenceAfter,
    nextOccurrence: nextOccurrence,
    dayOffset: dayOffset,
    isUsableTime: isUsableTime,
    pad: pad,
    minuteStart: minuteStart,
    DAY_CODES: DAY_CODES,
    NEW_ALARM: NEW_ALARM,
    RECORD_FALLBACKS: RECORD_FALLBACKS,
    lastSaveFailed: lastSaveFailed,
    clearAllAlarms: clearAllAlarms,
    exportAlarms: exportAlarms,
    importAlarms: importAlarms
  };
})();
