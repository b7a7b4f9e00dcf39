'use strict';
// The README's run command without a display: it starts a virtual one,
// saves a screenshot of the clock, prints its path and exits 0.
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const app = require('./support/app');

// run.sh builds into the checkout's build folder; another build under test
// is not what it would start.
const reason = path.resolve(app.BUILD) === path.join(app.ROOT, 'build') ? false
  : `run.sh starts ${path.join(app.ROOT, 'build')}, not the build under test (${app.BUILD})`;

test('scripts/run.sh without a display saves a screenshot and exits 0', { skip: reason }, async (t) => {
  const home = app.makeHome();
  t.after(() => home.remove());
  const env = { ...process.env, ...home.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn('bash', [path.join(app.ROOT, 'scripts/run.sh')], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  child.stderr.on('data', (chunk) => { err += chunk; });
  const code = await new Promise((resolve) => child.on('exit', resolve));
  assert.equal(code, 0, `run.sh failed:\n${out}\n${err}`);

  const shot = /screenshot: (.*\.png)$/m.exec(out);
  assert.ok(shot, `run.sh names its screenshot:\n${out}`);
  t.after(() => fs.rmSync(shot[1], { force: true }));
  const size = execFileSync('identify', ['-format', '%wx%h', shot[1]], { encoding: 'utf8' });
  assert.equal(size, '1280x1024', 'the whole virtual screen');
});
