'use strict';
// Opens the whole page (all four scripts) in jsdom for the app script's
// tests: alarms seeded in local storage, the recording Web Audio fake, an
// optional fake bridge, and a record of every tone the page asked for.
const { loadPage } = require('./load-page');
const { installFakeAudio } = require('./fake-audio');

const ALARMS_ITEM = 'wecker-app-wecker-app-alarms';

let idCounter = 0;
// A complete stored alarm record; `fields` override the defaults.
function alarmRecord(fields = {}) {
  idCounter += 1;
  return Object.assign({
    id: `alarm-1772000000000-test${idCounter}`,
    time: '07:00',
    label: '',
    enabled: true,
    repeatType: 'recurring',
    days: ['mo', 'di', 'mi', 'do', 'fr'],
    sound: 'gentle-rise',
    volume: { start: 0.1, end: 1, duration: 30 },
    fadeEnabled: true,
    snooze: { enabled: true, duration: 5 },
    createdAt: '2026-03-01T08:00:00.000Z',
  }, fields);
}

// Monday 9 March 2026, local time.
function monday(hours, minutes, seconds = 0) {
  return new Date(2026, 2, 9, hours, minutes, seconds);
}

async function flush() {
  for (let i = 0; i < 3; i++) await new Promise((resolve) => setImmediate(resolve));
}

/**
 * @param {object} options
 * @param {Date|number} [options.now]
 * @param {object[]} [options.alarms] stored alarm records
 * @param {object} [options.storage] other local-storage items
 * @param {object} [options.shell] a fake shell from fake-shell.js (its bridge is injected)
 * @param {function} [options.beforeScripts]
 * @param {boolean} [options.ready]
 */
async function openApp(options = {}) {
  const storage = Object.assign({}, options.storage);
  if (options.alarms) storage[ALARMS_ITEM] = JSON.stringify(options.alarms);
  let audio;
  const page = await loadPage({
    now: options.now ?? monday(6, 0, 0),
    storage,
    shell: options.shell ? options.shell.bridge : undefined,
    ready: options.ready,
    beforeScripts(window) {
      audio = installFakeAudio(window);
      if (options.beforeScripts) options.beforeScripts(window);
    },
  });
  page.audio = audio;
  page.tones = [];
  // Record the tone requests while keeping the real player behind them.
  page.window.__recordTone = (sound, opts) => page.tones.push({ sound, options: JSON.parse(JSON.stringify(opts)) });
  page.evaluate(`(() => {
    const play = AudioPlayer.playAlarm;
    AudioPlayer.playAlarm = function (sound, options) {
      window.__recordTone(sound, options);
      return play.apply(this, arguments);
    };
  })()`);

  const { document } = page;
  page.byId = (id) => document.getElementById(id);
  page.text = (id) => document.getElementById(id).textContent;
  page.hasClass = (id, className) => document.getElementById(id).classList.contains(className);
  page.click = (target) => {
    const element = typeof target === 'string' ? document.getElementById(target) : target;
    element.dispatchEvent(new page.window.MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
  };
  page.key = (key) => {
    document.dispatchEvent(new page.window.KeyboardEvent('keydown', { key, bubbles: true }));
  };
  page.change = (id, value) => {
    const element = document.getElementById(id);
    if (typeof value === 'boolean') element.checked = value;
    else element.value = value;
    element.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    element.dispatchEvent(new page.window.Event('change', { bubbles: true }));
  };
  // Stored alarms, as plain objects of this realm.
  page.storedAlarms = () => JSON.parse(page.window.localStorage.getItem(ALARMS_ITEM) || '[]');
  page.ringing = () => !page.hasClass('alarm-notification', 'hidden');
  // The text of the open in-page message, or null when none is open.
  page.message = () => (page.hasClass('message-dialog', 'hidden') ? null : page.text('message-text'));
  page.playing = () => page.evaluate('AudioPlayer.isPlaying()');
  page.flush = flush;
  return page;
}

// Every local-storage item of a page, to open the next page ("a reload") on.
function storageOf(page) {
  const items = {};
  const store = page.window.localStorage;
  for (let i = 0; i < store.length; i++) items[store.key(i)] = store.getItem(store.key(i));
  return items;
}

// The page closed and opened again on what it stored, `after` ms later, as
// a reload of the web view (or a crash of its process) finds it.
async function reload(page, options = {}) {
  const items = storageOf(page);
  const now = page.clock.now + (options.after ?? 0);
  page.close();
  return openApp({ now, storage: items, shell: options.shell });
}

module.exports = { openApp, alarmRecord, monday, flush, reload, ALARMS_ITEM };
