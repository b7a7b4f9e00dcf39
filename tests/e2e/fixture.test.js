'use strict';
// The shell inside real WebKitGTK, through a test-only program whose page
// checks the served policy and the bridge and reports what it found.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

// One run of the fixture: its report, exit and helper processes.
async function runFixture(home) {
  const run = app.launch(app.binary('shell-fixture'), { display: xvfb.display, home });
  let helpers = [];
  const watch = setInterval(() => {
    for (const p of app.descendants(run.child.pid)) if (!helpers.some((h) => h.pid === p.pid)) helpers.push(p);
  }, 100);
  const ended = await run.exited;
  clearInterval(watch);
  const line = run.stdout.split('\n').find((l) => l.startsWith('fixture-report: '));
  assert.ok(line, `no report; stderr:\n${run.stderr}`);
  return { ended, helpers, report: JSON.parse(line.slice('fixture-report: '.length)) };
}

test('inside WebKit: policy, bridge, permissions and storage behave as served', async (t) => {
  const home = app.makeHome();
  t.after(() => home.remove());
  const first = await runFixture(home);
  const r = first.report;
  assert.equal(r.crashed, undefined);

  await t.test('the served policy', () => {
    assert.equal(r.addedInlineRan, false, 'an inline script added to the document is blocked');
    assert.equal(r.inlineHandlerRan, false, 'an inline event handler is blocked');
    assert.equal(r.builtInlineRan, true, 'an inline script whose digest the policy lists runs');
    assert.equal(r.inlineStyleWidth, 123, 'an inline style attribute applies');
    assert.equal(r.dataImageLoaded, true, 'a data: image loads');
  });

  await t.test('the bridge exists before the page and the plugins run after it', () => {
    assert.equal(r.shellAtEvaluation, 'object');
    assert.equal(r.pluginSawShell, 'object');
    assert.equal(r.pluginBeforePage, true);
    assert.equal(r.windowLabel, 'main');
  });

  await t.test('core.invoke settles with the handler\'s value or a string error', () => {
    assert.deepEqual(r.unknownCommand, { resolved: false, type: 'string', value: 'command no_such_command not found' });
    assert.deepEqual(r.echo, { resolved: true, value: { text: 'grüße', list: [1, 2] } });
    assert.deepEqual(r.fail, { resolved: false, type: 'string', value: 'fixture failure' });
    assert.equal(r.throwing.resolved, false);
    assert.equal(r.throwing.type, 'string');
    assert.match(r.throwing.value, /^command throw failed: /);
  });

  await t.test('shell operations are checked against the window\'s permissions', () => {
    assert.deepEqual(r.setTitle, { resolved: false, type: 'string', value: 'window:set-title not allowed on window main' });
    assert.deepEqual(r.openUrl, { resolved: false, type: 'string', value: 'opener:open-url not allowed on window main' });
    assert.deepEqual(r.title, { resolved: true, value: 'ShellFixture' });
    assert.deepEqual(r.isResizable, { resolved: true, value: false });
    assert.equal(r.windowOpen, true, 'window.open opens nothing');
  });

  await t.test('the web view lets sound start on its own and stays on the app', () => {
    assert.equal(r.audioState, 'running');
    assert.equal(r.locationAfterNavigation, 'solvane://localhost/index.html');
  });

  await t.test('closing through the bridge ends the process cleanly', async () => {
    assert.deepEqual(first.ended, { code: 0, signal: null });
    assert.ok(first.helpers.length >= 2, 'WebKit helper processes were seen');
    await app.waitFor(() => app.allEnded(first.helpers), 'the WebKit processes to end');
  });

  await t.test('local storage persists in the data folder across runs', async () => {
    assert.equal(r.storageRuns, 1);
    const second = await runFixture(home);
    assert.equal(second.report.storageRuns, 2);
    const fs = require('node:fs');
    const path = require('node:path');
    assert.ok(fs.existsSync(path.join(home.env.XDG_DATA_HOME, 'shellfixture')), 'storage lives under XDG_DATA_HOME');
  });
});
