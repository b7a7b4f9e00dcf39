'use strict';
// The page's alert, confirm and prompt boxes in the real shell: titled with
// the configured product name and answering the page with what was chosen.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

const REPORT = 'fixture-report: ';

test('script boxes carry the program\'s name and hand the answers to the page', async (t) => {
  const d = xvfb.display;
  const home = app.makeHome();
  t.after(() => home.remove());
  const run = app.launch(app.binary('shell-fixture'), { display: d, home, extraEnv: { FIXTURE_PAGE: 'dialogs.html' } });
  t.after(() => x11.stopProcess(run.child));
  const reports = () => run.stdout.split('\n').filter((l) => l.startsWith(REPORT)).map((l) => JSON.parse(l.slice(REPORT.length)));

  const seen = new Set();
  // A window listed a moment ago may be gone (a box just closed): not the one.
  const isDialog = (w) => {
    try {
      return /_NET_WM_WINDOW_TYPE_DIALOG/.test(x11.properties(d, w));
    } catch {
      return false;
    }
  };
  async function nextBox(what) {
    const id = await app.waitFor(() => x11.findWindows(d, run.child.pid, '.*')
      .find((w) => !seen.has(w) && isDialog(w)), what);
    seen.add(id);
    const props = x11.properties(d, id);
    assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = "ShellFixture"/, `${what}: titled with the product name`);
    assert.doesNotMatch(props, /JavaScript/);
    assert.match(props, /WM_TRANSIENT_FOR\(WINDOW\)/, `${what}: belongs to the page's window`);
    x11.xdotool(d, 'windowfocus', '--sync', id);
    return id;
  }
  async function answered(count) {
    await app.waitFor(() => reports().length >= count, `answer ${count}`);
    return reports()[count - 1];
  }

  await nextBox('the alert');
  x11.xdotool(d, 'key', 'Return');
  assert.deepEqual(await answered(1), { step: 'alert', value: 'closed' });

  await nextBox('the first confirmation');
  x11.xdotool(d, 'key', 'Return');
  assert.deepEqual(await answered(2), { step: 'confirm-accepted', value: true });

  await nextBox('the second confirmation');
  x11.xdotool(d, 'key', 'Escape');
  assert.deepEqual(await answered(3), { step: 'confirm-declined', value: false });

  await nextBox('the prompt');
  x11.xdotool(d, 'key', 'ctrl+a');
  x11.xdotool(d, 'type', 'Evening');
  x11.xdotool(d, 'key', 'Return');
  assert.deepEqual(await answered(4), { step: 'prompt', value: 'Evening' });

  assert.deepEqual(await run.exited, { code: 0, signal: null });
});
