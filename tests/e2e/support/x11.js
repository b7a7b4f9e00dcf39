'use strict';
// A private X display for one test file, and the X tools the tests use.
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { waitFor } = require('./app');

const SCREEN = { width: 1280, height: 1024 };  // as scripts/xvfb.sh sets it up

// The project's one way to start a private X server: it picks a free
// display number itself, so tests never collide with another display on the
// machine, and reports it on descriptor 3.
const XVFB_SCRIPT = path.join(__dirname, '..', '..', '..', 'scripts', 'xvfb.sh');

// `args` go to Xvfb after the script's own (a later -screen replaces its size).
function startXvfb(args = []) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(XVFB_SCRIPT, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let text = '';
    let errors = '';
    xvfb.stderr.on('data', (chunk) => { errors += chunk; });
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        resolve({ display: `:${text.trim()}`, process: xvfb, stop: () => stopProcess(xvfb) });
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

function run(display, tool, args) {
  return execFileSync(tool, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
}

// Visible top-level windows of one process, by name.
function findWindows(display, pid, name) {
  try {
    return run(display, 'xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', name])
      .split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

// Visible top-level windows of any process whose name matches.
function windowsNamed(display, name) {
  try {
    return run(display, 'xdotool', ['search', '--onlyvisible', '--name', name]).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// The root window's children from the top of the stack down. Without a
// window manager the toplevels are the root's own children.
function stackingOrder(display) {
  const ids = [...run(display, 'xwininfo', ['-root', '-children']).matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => Number(m[1]));
  return ids;
}

// True when `upper` lies above `lower` on the screen's stack.
function isAbove(display, upper, lower) {
  const order = stackingOrder(display);
  const a = order.indexOf(Number(upper));
  const b = order.indexOf(Number(lower));
  if (a < 0 || b < 0) throw new Error(`window ${a < 0 ? upper : lower} is not a toplevel`);
  return a < b;
}

function focusedWindow(display) {
  return Number(run(display, 'xdotool', ['getwindowfocus']).trim());
}

function geometry(display, windowId) {
  const info = run(display, 'xwininfo', ['-id', windowId]);
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'),
    width: field('Width'), height: field('Height'), depth: field('Depth'),
  };
}

function properties(display, windowId) {
  return run(display, 'xprop', ['-id', windowId]);
}

// Count of distinct colours in a region of the root window.
function distinctColours(display, region, dir) {
  const file = path.join(dir, `shot-${Date.now()}.png`);
  run(display, 'import', ['-window', 'root', '-crop', `${region.width}x${region.height}+${region.x}+${region.y}`, file]);
  const colours = Number(execFileSync('identify', ['-format', '%k', file], { encoding: 'utf8' }));
  fs.rmSync(file, { force: true });
  return colours;
}

// Waits until a region of the screen is painted: a window the page has not
// painted yet is one flat colour, the glowing clock face has hundreds.
// `region` may be a function, asked again at every look (the window may
// still be moving into place).
function waitUntilPainted(display, region, dir, what = 'the page to be painted', limitMs) {
  return waitFor(() => distinctColours(display, typeof region === 'function' ? region() : region, dir) > 50, what, limitMs);
}

// Saves a region of the root window as a PNG file.
function screenshot(display, region, file) {
  run(display, 'import', ['-window', 'root', '-crop', `${region.width}x${region.height}+${region.x}+${region.y}`, file]);
  // Forget the crop's offset on the screen, so points count from the region's corner.
  execFileSync('convert', [file, '+repage', file]);
}

// The colour at one point of an image file, as [r, g, b] from 0 to 255.
function pixel(file, x, y) {
  const text = execFileSync('convert', [file, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:'], { encoding: 'utf8' });
  return text.trim().split(',').map(Number);
}

// The share (0 to 1) of a region's pixels within `fuzz` percent of a colour.
function shareOfColour(file, region, colour, fuzz) {
  const text = execFileSync('convert', [file, '-crop', `${region.width}x${region.height}+${region.x}+${region.y}`, '+repage',
    '-fuzz', `${fuzz}%`, '-fill', 'black', '+opaque', colour, '-fill', 'white', '-opaque', colour,
    '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' });
  return Number(text.trim());
}

function xdotool(display, ...args) {
  run(display, 'xdotool', args.map(String));
}

module.exports = {
  SCREEN, startXvfb, stopProcess, findWindows, windowsNamed, isAbove, focusedWindow, geometry, properties, distinctColours, waitUntilPainted, screenshot, pixel, shareOfColour, xdotool,
};
