'use strict';
// Running a shell program under test: a temporary home, its process tree,
// and waiting for windows and for its end.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const BUILD = process.env.SOLVANE_BUILD_DIR ? path.resolve(process.env.SOLVANE_BUILD_DIR) : path.join(ROOT, 'build');

function binary(name) {
  const file = path.join(BUILD, name);
  if (!fs.existsSync(file)) throw new Error(`${file} is missing: build first (or set SOLVANE_BUILD_DIR)`);
  return file;
}

// HOME and every XDG folder inside one temporary directory, so a run writes
// nothing outside it.
function makeHome(prefix = 'solvane-e2e-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const env = {
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_STATE_HOME: path.join(dir, 'state'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
  };
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  // Retried: the web view's helper processes may still write their last
  // files into the home for a moment after the app itself has ended.
  return { dir, env, remove: () => fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

// `args` go to the program; a program that sets up the run (unshare, ...)
// and then executes the app keeps the app's process id.
function launch(file, { display, home, extraEnv = {}, args = [] }) {
  const env = { ...process.env, ...home.env, ...extraEnv };
  // The app runs on the test's own display, Wayland only when asked for.
  if (!('WAYLAND_DISPLAY' in extraEnv)) delete env.WAYLAND_DISPLAY;
  // The machine's session bus stays out, and so does one started on demand
  // for the X display (dbus-launch's autolaunch would outlive the app and
  // start desktop services inside the temporary home): without a private bus
  // from the test, the app gets an address where nothing listens.
  if (!('DBUS_SESSION_BUS_ADDRESS' in extraEnv) && !('DBUS_SESSION_BUS_ADDRESS' in home.env)) {
    env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${path.join(home.dir, 'no-session-bus')}`;
  }
  if (display === null) delete env.DISPLAY;
  else env.DISPLAY = display;
  const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const result = { child, stdout: '', stderr: '' };
  child.stdout.on('data', (chunk) => { result.stdout += chunk; });
  child.stderr.on('data', (chunk) => { result.stderr += chunk; });
  result.exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
  });
  return result;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until `probe` returns a truthy value. The limit only stops a broken
// run from hanging; it is not a speed requirement.
async function waitFor(probe, what, limitMs = 60000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(200);
  }
}

function procStat(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { state: fields[0], ppid: Number(fields[1]), comm: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')) };
  } catch {
    return null;
  }
}

// Every live process below `pid`.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = procStat(entry);
    if (!stat) continue;
    if (!children.has(stat.ppid)) children.set(stat.ppid, []);
    children.get(stat.ppid).push({ pid: Number(entry), ...stat });
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    for (const child of children.get(queue.shift()) || []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

// True when none of the processes is still running (gone, or a zombie
// waiting for a reaper).
function allEnded(processes) {
  return processes.every(({ pid, comm }) => {
    const stat = procStat(pid);
    return stat === null || stat.comm !== comm || stat.state === 'Z' || stat.state === 'X';
  });
}

// The app with its resources copied into the home, so that its stand-ins can
// be swapped for misbehaving ones: `standIns` maps a tool's name to the body
// of a bash script put in its place.
function appCopy(home, standIns = {}) {
  const dir = path.join(home.dir, 'app');
  fs.mkdirSync(dir);
  fs.copyFileSync(binary('solvane'), path.join(dir, 'solvane'));
  fs.chmodSync(path.join(dir, 'solvane'), 0o755);
  for (const sub of ['helpers', 'stand-ins']) fs.cpSync(binary(sub), path.join(dir, sub), { recursive: true });
  for (const [name, body] of Object.entries(standIns)) {
    fs.writeFileSync(path.join(dir, 'stand-ins', name), `#!/bin/bash\n${body}\n`, { mode: 0o755 });
  }
  return path.join(dir, 'solvane');
}

module.exports = { ROOT, BUILD, binary, makeHome, appCopy, launch, waitFor, sleep, descendants, allEnded };
