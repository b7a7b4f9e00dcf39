// The alarm list: kept in memory, written whole through Storage after every
// change, and the one place that answers "which alarm comes next".
const AlarmManager = (function () {
    // Storage adds its own "wecker-app-" in front, so the item carries the
    // prefix twice; existing installations keep their list under that name.
    const STORAGE_KEY = 'wecker-app-alarms';
    // Sunday first: the position equals Date#getDay().
    const DAY_CODES = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];
    const DEFAULT_DAYS = ['mo', 'di', 'mi', 'do', 'fr'];
    const TIME_PATTERN = /^([01]\d|2[0-3]):[0-5]\d$/;

    let alarms = [];

    function isRecord(value) {
        return value !== null && typeof value === 'object' && !Array.isArray(value);
    }

    function generateId() {
        return 'alarm-' + Date.now() + '-' + Math.random().toString(36).slice(2, 11);
    }

    function loadAlarms() {
        const stored = Storage.get(STORAGE_KEY);
        // Anything but a list of records (a hand-edited or foreign item) would
        // break every reader of the list, so it loads as no alarms.
        alarms = Array.isArray(stored) ? stored.filter(isRecord) : [];
        return alarms;
    }

    // A failed write is not reported: the change lives on in memory and the
    // next successful save writes it.
    function saveAlarms() {
        Storage.set(STORAGE_KEY, alarms);
    }

    function byTime(a, b) {
        return String(a.time).localeCompare(String(b.time));
    }

    function pad(number) {
        return String(number).padStart(2, '0');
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
            time: data.time || '07:00',
            label: data.label ?? '',
            enabled: data.enabled !== false,
            repeatType: data.repeatType || 'recurring',
            // A copy, so the caller's array cannot change the stored record.
            days: Array.isArray(data.days) ? data.days.slice() : DEFAULT_DAYS.slice(),
            sound: data.sound || 'gentle-rise',
            volume: {
                start: volume.start ?? 0.1,
                end: volume.end ?? 1.0,
                duration: volume.duration ?? 30
            },
            fadeEnabled: data.fadeEnabled !== false,
            snooze: {
                enabled: snooze.enabled !== false,
                duration: typeof snoozeMinutes === 'number' && Number.isFinite(snoozeMinutes) &&
                    snoozeMinutes !== 0 ? snoozeMinutes : 5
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

    // The shared next-occurrence rule: later today (strictly after the
    // current minute), else the first of the next seven days, the seventh
    // being today's weekday a week on.
    function getNextAlarm() {
        const now = new Date();
        const today = now.getDay();
        const currentMinute = pad(now.getHours()) + ':' + pad(now.getMinutes());

        const candidates = alarms
            .filter((alarm) => alarm.enabled && Array.isArray(alarm.days) && alarm.days.length > 0)
            .sort(byTime);
        if (candidates.length === 0) return null;

        const todayCode = DAY_CODES[today];
        const laterToday = candidates.find((alarm) =>
            alarm.days.includes(todayCode) && alarm.time > currentMinute);
        if (laterToday) return laterToday;

        for (let offset = 1; offset <= 7; offset++) {
            const code = DAY_CODES[(today + offset) % 7];
            const found = candidates.find((alarm) => alarm.days.includes(code));
            if (found) return found;
        }
        return candidates[0];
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
            const seen = new Set();
            const imported = data.map((element, position) => {
                checkImported(element, position);
                const record = Object.assign({}, element);
                // Two records with one id could not be told apart by the
                // editor or the ringing check; the later one gets a new id.
                if (typeof record.id !== 'string' || record.id === '' || seen.has(record.id)) {
                    record.id = generateId();
                }
                seen.add(record.id);
                return record;
            });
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
        clearAllAlarms: clearAllAlarms,
        exportAlarms: exportAlarms,
        importAlarms: importAlarms
    };
})();
