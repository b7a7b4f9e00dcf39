'use strict';
// The app's local storage as WebKit keeps it on disk: one SQLite database per
// origin, in WAL mode, table ItemTable, each value a UTF-16LE blob. Tests put
// alarms in place as an earlier run of the app would have left them.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const DATABASE = 'solvane_localhost_0.localstorage';
// The page's storage wrapper prefixes the store's own prefixed name.
const ALARMS_ITEM = 'wecker-app-wecker-app-alarms';
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

function dataFolder(home) {
  return path.join(home.env.XDG_DATA_HOME, 'solvane');
}

function databaseFile(home) {
  return path.join(dataFolder(home), 'localstorage', DATABASE);
}

const quote = (text) => `'${text.replace(/'/g, "''")}'`;

// Writes `items` ({ name: text }) into a new database, closed cleanly (no
// -wal or -shm file beside it), as after the app's normal end.
function writeItems(home, items) {
  const file = databaseFile(home);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const rows = Object.entries(items).map(([name, text]) =>
    `INSERT INTO ItemTable VALUES (${quote(name)}, X'${Buffer.from(text, 'utf16le').toString('hex')}');`);
  execFileSync('sqlite3', [file, 'PRAGMA journal_mode=WAL;',
    'CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL);',
    ...rows], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

// Every item of a database: { name: text }.
function readItems(file) {
  const out = execFileSync('sqlite3', ['-readonly', file, 'SELECT hex(key), hex(value) FROM ItemTable;'], { encoding: 'utf8' });
  const items = {};
  for (const line of out.split('\n').filter(Boolean)) {
    const [name, value] = line.split('|');
    items[Buffer.from(name, 'hex').toString('utf8')] = Buffer.from(value, 'hex').toString('utf16le');
  }
  return items;
}

// What the app under `home` keeps now: {} before its first write, or while
// the database is being written (the caller polls).
function storedItems(home) {
  const file = databaseFile(home);
  if (!fs.existsSync(file)) return {};
  try {
    return readItems(file);
  } catch {
    return {};
  }
}

// An alarm record as the editor saves it.
function alarmRecord(fields) {
  return {
    id: `e2e-${Math.random().toString(36).slice(2, 10)}`,
    time: '07:00',
    label: '',
    enabled: true,
    repeatType: 'recurring',
    days: ALL_DAYS.slice(),
    sound: 'gentle-rise',
    volume: { start: 0.1, end: 0.7, duration: 30 },
    fadeEnabled: true,
    snooze: { enabled: true, duration: 5 },
    createdAt: new Date().toISOString(),
    ...fields,
  };
}

// The wall-clock minute ("HH:MM") an alarm should have to ring soon, with
// at least `leadSeconds` before it for the app to start; and that moment.
// `now`: the app's time, where a test moves the app's clock.
function soonMinute(leadSeconds = 25, now = Date.now()) {
  const at = new Date(now + leadSeconds * 1000);
  at.setSeconds(0, 0);
  at.setMinutes(at.getMinutes() + 1);
  const pad = (n) => String(n).padStart(2, '0');
  return { time: `${pad(at.getHours())}:${pad(at.getMinutes())}`, at: at.getTime() };
}

// The alarms in place under `home`, as the page's store keeps them.
function writeAlarms(home, alarms, extra = {}) {
  return writeItems(home, { [ALARMS_ITEM]: JSON.stringify(alarms), ...extra });
}

module.exports = {
  DATABASE, ALARMS_ITEM, dataFolder, databaseFile, writeItems, readItems, storedItems, writeAlarms, alarmRecord, soonMinute,
};
