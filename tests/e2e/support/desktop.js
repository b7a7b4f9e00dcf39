'use strict';
// A desktop around the app under test: a window manager with workspaces on
// the test's X display, and a notification service on its session bus.
const { spawn, execFileSync } = require('node:child_process');
const path = require('node:path');
const x11 = require('./x11');
const app = require('./app');

const NOTIFICATIONS_TOOL = path.join(__dirname, 'notifications.py');

// Openbox with its stock four workspaces, its files kept in `home`.
async function startWindowManager(display, home) {
  const wm = spawn('openbox', ['--sm-disable'], {
    env: { ...process.env, ...home.env, DISPLAY: display }, stdio: 'ignore',
  });
  const ready = () => {
    try {
      return /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'],
        { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }));
    } catch {
      return false;
    }
  };
  await app.waitFor(ready, 'the window manager');
  return { stop: () => x11.stopProcess(wm) };
}

// python3-dbusmock's notification daemon on the bus at `address`.
async function startNotificationService(address) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const daemon = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon',
    '--parameters', JSON.stringify({ capabilities: 'body actions' })], { env, stdio: 'ignore' });
  const tool = (...args) => execFileSync('/usr/bin/python3', [NOTIFICATIONS_TOOL, ...args],
    { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  let lastError = '';
  await app.waitFor(() => {
    try {
      tool('calls');
      return true;
    } catch (error) {
      lastError = String(error.stderr || error.message).trim().split('\n').pop();
      return false;
    }
  }, 'the notification service').catch((error) => {
    throw new Error(`${error.message} (${lastError})`);
  });
  // Notifications the service closed itself: after one of their buttons.
  const closedByService = new Set();
  return {
    // Every Notify and CloseNotification so far. The service numbers new
    // notifications 1, 2, ... in the order they come.
    calls() {
      let next = 1;
      return JSON.parse(tool('calls')).map((call) => {
        if (call.method !== 'Notify') return { method: call.method, id: call.args[0] };
        const [appName, replaces, icon, summary, body, actions, hints] = call.args;
        const id = replaces || next++;
        const pairs = [];
        for (let i = 0; i + 1 < actions.length; i += 2) pairs.push({ key: actions[i], label: actions[i + 1] });
        return { method: 'Notify', id, appName, icon, summary, body, actions: pairs, hints };
      });
    },
    // Notifications sent and not yet closed, by the app or by the service.
    open() {
      const calls = this.calls();
      const closed = new Set(calls.filter((c) => c.method === 'CloseNotification').map((c) => c.id));
      return calls.filter((c) => c.method === 'Notify' && !closed.has(c.id) && !closedByService.has(c.id)).map((c) => c.id);
    },
    // The person chooses a button of notification `id`; the service closes it.
    invoke(id, key) {
      tool('invoke', String(id), key);
      closedByService.add(id);
    },
    stop: () => x11.stopProcess(daemon),
  };
}

function currentDesktop(display) {
  return Number(execFileSync('xdotool', ['get_desktop'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }));
}

function desktopOf(display, windowId) {
  return Number(execFileSync('xdotool', ['get_desktop_for_window', windowId],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }));
}

// Client windows from the bottom of the stack up, as the window manager
// keeps them (its frames, not the clients, are the root's children).
function stacking(display) {
  const text = execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
  return [...text.matchAll(/0x[0-9a-f]+/g)].map((m) => Number(m[0]));
}

function isAbove(display, upper, lower) {
  const order = stacking(display);
  const a = order.indexOf(Number(upper));
  const b = order.indexOf(Number(lower));
  if (a < 0 || b < 0) throw new Error(`window ${a < 0 ? upper : lower} is not managed`);
  return a > b;
}

// The window's X hints and EWMH state as xprop shows them.
function windowState(display, windowId) {
  const text = x11.properties(display, windowId);
  const net = /_NET_WM_STATE\(ATOM\) = (.*)/.exec(text);
  return {
    mapped: /Map State: IsViewable/.test(execFileSync('xwininfo', ['-id', windowId],
      { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' })),
    urgent: /Urgency/i.test(/WM_HINTS\(WM_HINTS\):[\s\S]*?(?=\n\S)/.exec(text)?.[0] || ''),
    netState: net ? net[1].split(', ') : [],
  };
}

module.exports = { startWindowManager, startNotificationService, currentDesktop, desktopOf, isAbove, windowState };
