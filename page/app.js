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
let lastTriggeredMinuteKey = null;
let triggeredAlarmIds = new Set();

const WEEKDAYS_MAP = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];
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

function pad2(number) {
  return String(number).padStart(2, '0');
}

function minuteTextOf(date) {
  return pad2(date.getHours()) + ':' + pad2(date.getMinutes());
}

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

function isValidTimeText(text) {
  return typeof text === 'string' && text.length === 5 && !Number.isNaN(minutesOfDay(text));
}

function alarmDays(alarm) {
  return alarm && Array.isArray(alarm.days) ? alarm.days : [];
}

// Days from today until the alarm's next ringing: 0 when it is still to come
// today (strictly later than the current minute), else the first of 1 to 7
// whose weekday it holds; null when it holds none.
function nextOccurrenceOffset(alarm, now) {
  const days = alarmDays(alarm);
  const today = now.getDay();
  if (days.includes(WEEKDAYS_MAP[today]) && alarm.time > minuteTextOf(now)) return 0;
  for (let offset = 1; offset <= 7; offset++) {
    if (days.includes(WEEKDAYS_MAP[(today + offset) % 7])) return offset;
  }
  return null;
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
// takes the default, so a snoozed alarm never re-rings at once.
function alarmSnoozeMinutes(alarm) {
  const duration = alarm && alarm.snooze ? alarm.snooze.duration : undefined;
  if (typeof duration === 'number' && Number.isFinite(duration) && duration > 0) return duration;
  return DEFAULT_SNOOZE_MINUTES;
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

function writeSetting(name, text) {
  try {
    window.localStorage.setItem(name, text);
    return true;
  } catch (error) {
    console.warn('Could not save setting', name, error);
    return false;
  }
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
  if (drawnFace.today !== today) {
    if (!weekdayItems) weekdayItems = Array.from(document.querySelectorAll('.weekday-item'));
    for (const item of weekdayItems) {
      setClass(item, 'active', item.getAttribute('data-day') === today);
    }
    drawnFace.today = today;
  }

  checkAlarms(now);
}

function checkAlarms(now) {
  if (currentlyRingingAlarm) return;
  if (!now) now = new Date();

  const hours = now.getHours();
  const minutes = now.getMinutes();
  const seconds = now.getSeconds();
  const minuteText = pad2(hours) + ':' + pad2(minutes);
  const today = WEEKDAYS_MAP[now.getDay()];

  const minuteKey = minuteText + '-' + today;
  if (minuteKey !== lastTriggeredMinuteKey) {
    lastTriggeredMinuteKey = minuteKey;
    triggeredAlarmIds = new Set();
  }

  const nowSeconds = hours * 3600 + minutes * 60 + seconds;
  for (const alarm of AlarmManager.getAlarms()) {
    if (!alarm || !alarm.enabled || !alarmDays(alarm).includes(today)) continue;

    // Half a minute ahead, ask the host to light the screen. Alarm times are
    // whole minutes, so this holds only at second 30 of the minute before.
    const secondsUntil = minutesOfDay(alarm.time) * 60 - nowSeconds;
    if (secondsUntil >= 25 && secondsUntil <= 35 && seconds === 30 && shellInvoke) {
      console.log('Waking screen, alarm in', secondsUntil, 'seconds');
      callHost('wake_screen').catch((error) => console.error('Wake screen error:', error));
    }

    if (alarm.time === minuteText && !triggeredAlarmIds.has(alarm.id)) {
      console.log('Triggering alarm:', alarm.label || alarm.time, 'at second:', seconds);
      triggeredAlarmIds.add(alarm.id);
      triggerAlarm(alarm);
      break;
    }
  }
}

function triggerAlarm(alarm) {
  currentlyRingingAlarm = alarm;

  const timeElement = byId('alarm-display-time');
  if (timeElement) timeElement.textContent = alarm.time;
  const labelElement = byId('alarm-display-label');
  if (labelElement) labelElement.textContent = alarm.label || 'Alarm';
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.remove('hidden');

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

function stopTone() {
  try {
    AudioPlayer.stop();
  } catch (error) {
    console.error('Could not stop alarm tone:', error);
  }
}

function snoozeAlarm() {
  if (!currentlyRingingAlarm) return;

  stopTone();
  const overlay = byId('alarm-notification');
  if (overlay) overlay.classList.add('hidden');

  const minutes = alarmSnoozeMinutes(currentlyRingingAlarm);
  // A copy, so that the re-ringing does not depend on later edits of the record.
  const snoozed = Object.assign({}, currentlyRingingAlarm);
  setTimeout(() => {
    if (!currentlyRingingAlarm) triggerAlarm(snoozed);
  }, minutes * 60000);

  currentlyRingingAlarm = null;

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

  const alarm = currentlyRingingAlarm;
  if (alarm && alarm.repeatType === 'once') {
    AlarmManager.deleteAlarm(alarm.id);
    console.log('Once alarm deleted:', alarm.id);
  }
  currentlyRingingAlarm = null;

  renderAlarms();
  updateNextAlarm();
  syncWakeSchedule();
}

function updateNextAlarm() {
  const nextText = byId('next-alarm-text');
  if (!nextText) return;

  const alarm = AlarmManager.getNextAlarm();
  if (!alarm) {
    nextText.textContent = 'No alarm set';
    nextText.classList.remove('alarm-set');
    return;
  }

  const now = new Date();
  const offset = nextOccurrenceOffset(alarm, now);
  let dayText = '';
  if (offset === 0) dayText = 'Today';
  else if (offset === 1) dayText = 'Tomorrow';
  else if (offset !== null) dayText = WEEKDAY_NAMES[WEEKDAYS_MAP[(now.getDay() + offset) % 7]];

  const first = alarm.label || dayText || 'Alarm';
  nextText.textContent = first + ', ' + alarm.time;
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

  const info = createElement('div', 'alarm-info');
  info.setAttribute('data-alarm-id', id);
  info.addEventListener('click', () => editAlarm(id));

  const time = createElement('div', 'alarm-time-display', alarm.time);
  if (alarm.repeatType === 'once') time.appendChild(createElement('span', 'badge-once', 'Once'));
  info.appendChild(time);
  info.appendChild(createElement('div', 'alarm-details', alarm.label || 'Alarm'));

  const days = alarmDays(alarm);
  const mini = createElement('div', 'alarm-days-mini');
  WEEKDAYS_MAP.forEach((code, index) => {
    mini.appendChild(createElement('span', days.includes(code) ? 'active' : '', WEEKDAY_LETTERS[index]));
  });
  info.appendChild(mini);

  const toggle = createElement('label', 'toggle-switch');
  const checkbox = createElement('input', 'alarm-toggle');
  checkbox.type = 'checkbox';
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
    if (alarms.length === 0) {
      const empty = createElement('div', 'empty-state');
      empty.appendChild(createElement('p', '', 'No alarms set'));
      replaceContent(list, [empty]);
    } else {
      replaceContent(list, alarms.map(buildAlarmRow));
    }
  }

  updateNextAlarm();
  syncWakeSchedule();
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
  });
  setFieldValue('alarm-repeat-type', type);
}

function closeModal() {
  const modal = byId('alarm-modal');
  if (modal) modal.classList.add('hidden');
  editingAlarmId = null;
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
  const label = String(field('alarm-label').value || '');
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
  let time = isValidTimeText(timeValue.slice(0, 5)) ? timeValue.slice(0, 5) : '';
  if (!time && editingAlarmId) {
    const existing = AlarmManager.getAlarm(editingAlarmId);
    time = existing && isValidTimeText(existing.time) ? existing.time : '07:00';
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
    '✓ Mac-Schlafmodus wird verhindert' : 'Verhindert Mac-Schlafmodus wenn Alarm aktiv';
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
    let installed = false;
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

    const alarm = AlarmManager.getNextAlarm();
    if (!alarm) {
      await callHost('update_wake_schedule', { nextWake: null, alarmTime: null, label: null });
      console.log('Wake schedule cleared - no active alarms');
      return;
    }

    const minutes = minutesOfDay(alarm.time);
    if (Number.isNaN(minutes)) throw new Error('alarm ' + alarm.id + ' has no usable time');

    const now = new Date();
    const offset = nextOccurrenceOffset(alarm, now) || 0;
    // Calendar arithmetic on local dates carries month and year ends.
    const wake = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset,
      Math.floor(minutes / 60), minutes % 60, 0);
    const nextWake = wakeTimeText(wake);

    await callHost('update_wake_schedule', {
      nextWake,
      alarmTime: alarm.time,
      label: alarm.label || 'Alarm',
    });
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
  const ok = byId('message-ok');
  if (ok && typeof ok.focus === 'function') ok.focus();
}

function closeMessage() {
  const dialog = byId('message-dialog');
  if (dialog) dialog.classList.add('hidden');
}

function isMessageOpen() {
  const dialog = byId('message-dialog');
  return !!dialog && !dialog.classList.contains('hidden');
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
    if (panel) panel.classList.toggle('visible');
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
    panel.classList.remove('visible');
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
    if (editor && !editor.classList.contains('hidden')) closeModal();
  });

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

  updateClock();
  setInterval(updateClock, 1000);

  renderAlarms();

  loadSleepModeSettings();
  checkSleepModeTime();
  setInterval(checkSleepModeTime, 60000);

  loadPowerSettings();
  initWakeHelper();

  setInterval(() => {
    if (preventSleepEnabled) activatePreventSleep();
  }, PREVENT_SLEEP_RENEW_MS);

  console.log('Solvane - Initialized');
}

bindSleepModeControls();
bindPowerControls();
document.addEventListener('DOMContentLoaded', init);
