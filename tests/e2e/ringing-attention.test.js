'use strict';
// A ringing alarm reaches the person wherever the window is: under a window
// manager with workspaces and a notification service, the real app is
// minimised, covered or left on another workspace, an alarm rings, and the
// window comes forward marked urgent and titled "Alarm" while a notification
// offers the alarm's actions. Every way the ringing ends takes it all back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { isDeepStrictEqual } = require('node:util');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const desktop = require('./support/desktop');
const { startSessionBus } = require('./support/session-bus');
const { makeFakeClock } = require('./support/fake-clock');

const pad = (n) => String(n).padStart(2, '0');
const hhmm = (date) => `${pad(date.getHours())}:${pad(date.getMinutes())}`;

test('a ringing alarm brings the window forward and notifies; Stop, Escape and Snooze end it', async (t) => {
  const xvfb = await x11.startXvfb();
  t.after(() => xvfb.stop());
  const display = xvfb.display;
  const home = app.makeHome('solvane-attention-');
  t.after(() => home.remove());
  const bus = await startSessionBus(home.dir);
  t.after(() => bus.stop());
  const notifications = await desktop.startNotificationService(bus.address);
  t.after(() => notifications.stop());
  const wm = await desktop.startWindowManager(display, home);
  t.after(() => wm.stop());
  // Only the wall clock moves: the alarms ring with their tone, and the
  // page checks them against the wall clock every second.
  const clock = makeFakeClock(home.dir, { monotonic: false });

  // Three alarms ten minutes apart on the app's clock, one for each place
  // the window can be when it rings.
  const first = clock.now();
  first.setSeconds(0, 0);
  first.setMinutes(first.getMinutes() + 10);
  const at = (n) => new Date(first.getTime() + n * 10 * 60000);
  const cases = [
    {
      label: 'Minimised', snooze: true,
      arrange: ({ windowId }) => x11.xdotool(display, 'windowminimize', '--sync', windowId),
      end: ({ notification }) => notifications.invoke(notification.id, keyOf(notification, 'Stop')),
      snoozed: [],
    },
    {
      label: 'Covered', snooze: false,
      arrange: async ({ geometry }) => {
        const cover = spawn('xmessage', ['-name', 'cover', '-geometry',
          `${geometry.width}x${geometry.height}+${geometry.x}+${geometry.y}`, 'cover'],
        { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
        t.after(() => x11.stopProcess(cover));
        const id = await app.waitFor(() => x11.windowsNamed(display, '^cover$')[0], 'the covering window');
        x11.xdotool(display, 'windowactivate', '--sync', id);
        await app.waitFor(() => desktop.isAbove(display, id, windowIdOf(run)), 'the cover on top');
        return id;
      },
      // The page's own Stop, from the keyboard of the raised window.
      end: ({ windowId }) => {
        x11.xdotool(display, 'windowactivate', '--sync', windowId);
        x11.xdotool(display, 'key', 'Escape');
      },
      snoozed: [],
    },
    {
      label: 'Elsewhere', snooze: true,
      arrange: () => x11.xdotool(display, 'set_desktop', '2'),
      end: ({ notification }) => notifications.invoke(notification.id, keyOf(notification, 'Snooze')),
      snoozed: ['Elsewhere'],
    },
  ];
  storage.writeAlarms(home, cases.map((c, i) => storage.alarmRecord({
    time: hhmm(at(i)), label: c.label, snooze: { enabled: c.snooze, duration: 30 },
  })));

  const run = app.launch(app.binary('solvane'), {
    display, home, extraEnv: { DBUS_SESSION_BUS_ADDRESS: bus.address, ...clock.env },
  });
  t.after(() => x11.stopProcess(run.child));
  const record = () => storage.readItems(storage.databaseFile(home));
  const windowIdOf = (r) => x11.findWindows(display, r.child.pid, '^(Solvane|Alarm)$')[0];
  const windowId = await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Solvane$')[0], 'the Solvane window');
  await x11.waitUntilPainted(display, () => ({ ...x11.geometry(display, windowId), height: 300 }), home.dir);
  const geometry = x11.geometry(display, windowId);

  for (const [i, c] of cases.entries()) {
    const cover = await c.arrange({ windowId, geometry });
    const before = desktop.windowState(display, windowId);
    assert.ok(!before.urgent, `${c.label}: not urgent before it rings`);
    const seen = notifications.calls().length;

    const due = at(i).getTime() + 2000;
    clock.advance(Math.ceil((due - clock.now().getTime()) / 1000));
    await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Alarm$')[0] === windowId,
      `${c.label}: the window titled Alarm`);

    const notification = await app.waitFor(() => notifications.calls().slice(seen).find((n) => n.method === 'Notify'),
      `${c.label}: a notification`);
    assert.equal(notification.summary, c.label, c.label);
    assert.equal(notification.body, hhmm(at(i)), c.label);
    assert.deepEqual(notification.actions.map((a) => a.label).filter((l) => l !== 'default' && l !== ''),
      c.snooze ? ['Snooze', 'Stop'] : ['Stop'], `${c.label}: its buttons`);
    assert.equal(notification.hints.urgency, 2, `${c.label}: sent as urgent`);

    await app.waitFor(() => desktop.windowState(display, windowId).mapped, `${c.label}: the window shown`);
    const ringing = desktop.windowState(display, windowId);
    assert.ok(ringing.urgent, `${c.label}: the urgency hint is set`);
    assert.ok(!ringing.netState.includes('_NET_WM_STATE_HIDDEN'), `${c.label}: not minimised`);
    assert.equal(desktop.desktopOf(display, windowId), desktop.currentDesktop(display), `${c.label}: on the workspace in view`);
    if (cover) await app.waitFor(() => desktop.isAbove(display, windowId, cover), `${c.label}: raised above the cover`);

    await c.end({ notification, windowId });
    await app.waitFor(() => x11.findWindows(display, run.child.pid, '^Solvane$')[0] === windowId,
      `${c.label}: the title back to Solvane`);
    // A button of the notification closes it at the service; the app's own
    // Stop withdraws it.
    await app.waitFor(() => !notifications.open().includes(notification.id), `${c.label}: the notification withdrawn`);
    assert.deepEqual(notifications.calls().slice(seen).filter((call) => call.method === 'Notify').map((n) => n.id),
      [notification.id], `${c.label}: one notification, not sent again after the end`);
    assert.ok(!desktop.windowState(display, windowId).urgent, `${c.label}: urgency cleared`);
    // The page's own record of the ringing and its snoozes, as it keeps them
    // across reloads; the store writes them one by one.
    const settled = (items) => items.ringingAlarm === undefined && isDeepStrictEqual(snoozedLabels(items), c.snoozed);
    await app.waitFor(() => settled(record()), `${c.label}: the page's record of the ending`).catch(() => {});
    const items = record();
    assert.equal(items.ringingAlarm, undefined, `${c.label}: nothing rings any more`);
    assert.deepEqual(snoozedLabels(items), c.snoozed, `${c.label}: what is snoozed`);
  }
  assert.equal(run.child.exitCode, null, 'the app kept running');
});

function snoozedLabels(items) {
  return JSON.parse(items.snoozedAlarms || '[]').map((s) => s.alarm.label);
}

function keyOf(notification, label) {
  const action = notification.actions.find((a) => a.label === label);
  assert.ok(action, `the notification has a ${label} button`);
  return action.key;
}
