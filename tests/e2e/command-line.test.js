'use strict';
// The command line of the real program, run with no display: answers come
// before any window is tried, and unknown arguments are refused.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const app = require('./support/app');

const VERSION = fs.readFileSync(path.join(app.ROOT, 'CMakeLists.txt'), 'utf8')
  .match(/project\(\s*\w+\s+VERSION\s+([0-9.]+)/)[1];

async function runWithoutDisplay(t, args) {
  const home = app.makeHome();
  t.after(() => home.remove());
  const run = app.launch(app.binary('solvane'), { display: null, home, args });
  const ended = await run.exited;
  return { ended, stdout: run.stdout, stderr: run.stderr };
}

test('--help and --version print their answer and exit with 0 without a display', async (t) => {
  const cases = [
    { args: ['--help'], out: /^Usage: solvane \[OPTION\]\n[\s\S]*--help[\s\S]*--version/ },
    { args: ['-h'], out: /^Usage: solvane \[OPTION\]\n/ },
    { args: ['--version'], out: new RegExp(`^Solvane ${VERSION.replace(/\./g, '\\.')}\n$`) },
    { args: ['-V'], out: new RegExp(`^Solvane ${VERSION.replace(/\./g, '\\.')}\n$`) },
    // The first known option decides.
    { args: ['--version', '--help'], out: /^Solvane [0-9.]+\n$/ },
  ];
  for (const c of cases) {
    const { ended, stdout, stderr } = await runWithoutDisplay(t, c.args);
    const label = c.args.join(' ');
    assert.deepEqual(ended, { code: 0, signal: null }, `${label}: ${stderr}`);
    assert.match(stdout, c.out, label);
    assert.equal(stderr, '', label);
  }
});

test('unknown options and stray arguments are usage errors with status 2', async (t) => {
  const cases = [
    { args: ['--frobnicate'], err: /^solvane: unrecognized option '--frobnicate'\nTry 'solvane --help'/ },
    { args: ['-x'], err: /^solvane: invalid option -- 'x'\n/ },
    { args: ['alarm.json'], err: /^solvane: unexpected argument 'alarm\.json'\n/ },
    // An error anywhere wins over a help request: nothing is half-understood.
    { args: ['--help', '--frobnicate'], err: /unrecognized option '--frobnicate'/ },
    { args: ['--', '--help'], err: /unexpected argument '--help'/ },
  ];
  for (const c of cases) {
    const { ended, stdout, stderr } = await runWithoutDisplay(t, c.args);
    const label = c.args.join(' ');
    assert.deepEqual(ended, { code: 2, signal: null }, label);
    assert.match(stderr, c.err, label);
    assert.equal(stdout, '', label);
  }
});

test('with no arguments the program still tries to open its window', async (t) => {
  const { ended, stderr } = await runWithoutDisplay(t, []);
  assert.deepEqual(ended, { code: 101, signal: null });
  assert.match(stderr, /display/i);
});
