'use strict';
// What the real app's page keeps in its local storage, read from the web
// view's own database file under the app's data folder (SQLite; values are
// UTF-16 text). Read-only: the sqlite3 tool opens it with -readonly.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

function storageFiles(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { recursive: true })
    .filter((name) => name.endsWith('.localstorage') || path.basename(name) === 'localstorage.sqlite3')
    .map((name) => path.join(dir, name));
}

// { key: text } of every item, or {} while no database was written yet.
function readItems(dataHome) {
  const items = {};
  for (const file of storageFiles(path.join(dataHome, 'solvane'))) {
    let out;
    try {
      out = execFileSync('sqlite3', ['-readonly', '-separator', '\t', file, 'SELECT key, hex(value) FROM ItemTable'], { encoding: 'utf8' });
    } catch {
      continue;  // being written right now; the caller polls
    }
    for (const line of out.split('\n').filter(Boolean)) {
      const [key, hex] = line.split('\t');
      items[key] = Buffer.from(hex, 'hex').toString('utf16le');
    }
  }
  return items;
}

module.exports = { readItems };
