'use strict';
// Start-up failures: each is reported and the process exits with 101.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');

async function runToEnd(t, name, display) {
  const home = app.makeHome();
  t.after(() => home.remove());
  const run = app.launch(app.binary(name), { display, home });
  const ended = await run.exited;
  return { ended, stderr: run.stderr };
}

test('with no display the app reports the failure and exits with 101', async (t) => {
  const { ended, stderr } = await runToEnd(t, 'solvane', null);
  assert.deepEqual(ended, { code: 101, signal: null });
  assert.match(stderr, /error while running Solvane application: .*display/i);
});

test('failures while starting the shell end the run with the shell\'s description', async (t) => {
  const xvfb = await x11.startXvfb();
  t.after(() => xvfb.stop());
  const cases = [
    { name: 'shell-fixture-failure-1', report: /error while running fixture: Failed to setup app: window main has no size/ },
    { name: 'shell-fixture-failure-2', report: /error while running fixture: the menu could not be built/ },
  ];
  for (const c of cases) {
    const { ended, stderr } = await runToEnd(t, c.name, xvfb.display);
    assert.deepEqual(ended, { code: 101, signal: null }, c.name);
    assert.match(stderr, c.report, c.name);
  }
});
