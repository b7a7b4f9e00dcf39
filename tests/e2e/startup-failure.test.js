'use strict';
// Without a display the application cannot start: the fatal report and 101.
const test = require('node:test');
const assert = require('node:assert/strict');
const app = require('./support/app');

test('with no display the app reports the failure and exits with 101', async (t) => {
  const home = app.makeHome();
  t.after(() => home.remove());
  const run = app.launch(app.binary('solvane'), { display: null, home });
  const ended = await run.exited;
  assert.deepEqual(ended, { code: 101, signal: null });
  assert.match(run.stderr, /error while running Solvane application: .*display/i);
});
