'use strict';
// The page's process killed from outside, with the app's clock moved by the
// test: the host loads the page again after each crash, counting only recent
// ones, so the clock never stays frozen.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const { makeFakeClock } = require('./support/fake-clock');
const web = require('./support/web-process');

const HOUR = 3600;

let xvfb;
test.before(async () => { xvfb = await x11.startXvfb(); });
test.after(async () => { if (xvfb) await xvfb.stop(); });

async function startClock(t) {
  const home = app.makeHome();
  t.after(() => home.remove());
  const clock = makeFakeClock(home.dir);
  const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: clock.env });
  t.after(() => x11.stopProcess(run.child));
  const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0],
    'the Solvane window');
  const g = x11.geometry(xvfb.display, windowId);
  // The time row with its digits and colon.
  const timeRow = { x: g.x + 120, y: g.y + 160, width: 450, height: 130 };
  const live = (what) => app.waitFor(() => web.changesWithin(xvfb.display, timeRow, home.dir, 2000), what);
  await live('the clock to run');
  return { run, home, clock, g, timeRow, live };
}

test('five crashes of the page an hour apart are each recovered; the clock keeps running', async (t) => {
  const { run, clock, live } = await startClock(t);
  for (let crash = 1; crash <= 5; crash++) {
    if (crash > 1) clock.advance(HOUR);
    const killed = web.killWebProcess(run.child.pid);
    await web.waitForWebProcessOtherThan(run.child.pid, killed, `a new web process after crash ${crash}`);
    await live(`the clock to run again after crash ${crash}`);
  }
  assert.equal(run.child.exitCode, null);
});

test('a page crashing four times in a row is left alone for an hour, then loaded again', async (t) => {
  const { run, home, clock, g, timeRow, live } = await startClock(t);
  for (let crash = 1; crash <= 3; crash++) {
    const killed = web.killWebProcess(run.child.pid);
    await web.waitForWebProcessOtherThan(run.child.pid, killed, `a new web process after crash ${crash}`);
    await live(`the clock to run again after crash ${crash}`);
  }
  web.killWebProcess(run.child.pid);
  await app.waitFor(() => web.webProcesses(run.child.pid).length === 0, 'the killed process to be gone');
  assert.equal(await web.changesWithin(xvfb.display, timeRow, home.dir, 4000), false, 'the page is not restarted at once');
  assert.equal(web.webProcesses(run.child.pid).length, 0);

  clock.advance(HOUR);
  // libfaketime cannot cut short a sleep that began before the clock moved:
  // an event (the pointer crossing the window) lets the app's loop look at
  // its clock again, as any input would.
  await app.sleep(1500);
  x11.xdotool(xvfb.display, 'mousemove', g.x + 350, g.y + 100, 'mousemove', g.x + 360, g.y + 110);
  await app.waitFor(() => web.webProcesses(run.child.pid).length === 1, 'the page to be loaded again');
  await live('the clock to run again an hour later');
});
