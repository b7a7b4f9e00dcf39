'use strict';
// The app's web process, seen from outside: finding and killing it, and
// telling a live page from a frozen one by its pixels.
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const x11 = require('./x11');
const app = require('./app');

function webProcesses(appPid) {
  return app.descendants(appPid).filter((p) => p.comm.startsWith('WebKitWebProces') && p.state !== 'Z');
}

// SIGKILL the page's process, as the out-of-memory killer would; returns its pid.
function killWebProcess(appPid) {
  const [web] = webProcesses(appPid);
  if (!web) throw new Error('the app runs no web process');
  process.kill(web.pid, 'SIGKILL');
  return web.pid;
}

function waitForWebProcessOtherThan(appPid, oldPid, what) {
  return app.waitFor(() => webProcesses(appPid).find((p) => p.pid !== oldPid), what);
}

// A digest of a screen region's pixels.
function regionDigest(display, region, dir) {
  const file = path.join(dir, `region-${process.pid}-${Date.now()}.png`);
  x11.screenshot(display, region, file);
  const pixels = execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 * 1024 * 1024 });
  fs.rmSync(file, { force: true });
  return crypto.createHash('sha256').update(pixels).digest('hex');
}

// Watches a region for `ms` and answers whether its pixels changed: the
// clock's blinking colon and seconds change it every second while the page
// lives; a page whose process is gone leaves it still.
async function changesWithin(display, region, dir, ms) {
  const first = regionDigest(display, region, dir);
  const end = Date.now() + ms;
  while (Date.now() < end) {
    // Irregular pauses: on a loaded machine a screenshot and its decoding
    // can take most of a second, and a sampling period that settles near
    // the blink's one second sees the colon in the same phase every time.
    await app.sleep(100 + Math.random() * 400);
    if (regionDigest(display, region, dir) !== first) return true;
  }
  return false;
}

module.exports = { webProcesses, killWebProcess, waitForWebProcessOtherThan, regionDigest, changesWithin };
