'use strict';
// Where tests keep what a person should look at afterwards (screenshots):
// $SOLVANE_ARTIFACTS when set (scripts/test.sh points it into build/), else a
// folder under the system's temporary directory.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function artifactsDir(...parts) {
  const base = process.env.SOLVANE_ARTIFACTS || path.join(os.tmpdir(), 'solvane-artifacts');
  const dir = path.join(base, ...parts);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

module.exports = { artifactsDir };
