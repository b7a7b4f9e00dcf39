'use strict';
// A clock for the app that the test moves from outside: Debian's libfaketime
// preloaded into the app (and the WebKit processes it starts), reading its
// offset from a file. It moves the wall clock and, unless told otherwise,
// CLOCK_MONOTONIC alike.
//
// A page that plays sound needs its monotonic clock left alone: GStreamer's
// clock waits (the tone's audio thread) go to the kernel as futex calls with
// absolute monotonic times, which libfaketime does not see, so each of them
// lasts as long as the clock's lead; the page's main thread, waiting on its
// audio thread, then stops for that long.
const fs = require('node:fs');
const path = require('node:path');

const LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';

function makeFakeClock(dir, { monotonic = true } = {}) {
  if (!fs.existsSync(LIBRARY)) throw new Error(`${LIBRARY} is missing: install the faketime package`);
  const file = path.join(dir, 'faketime');
  let offset = 0;
  const write = () => fs.writeFileSync(file, `${offset >= 0 ? '+' : ''}${offset}\n`);
  write();
  return {
    env: {
      LD_PRELOAD: LIBRARY,
      FAKETIME_TIMESTAMP_FILE: file,
      // Read the file again at most once a second: the clock moves soon
      // after the test moves it, without a file read on every time query.
      FAKETIME_CACHE_DURATION: '1',
      ...(monotonic ? {} : { FAKETIME_DONT_FAKE_MONOTONIC: '1' }),
    },
    // Seconds the app's clocks run ahead of the real ones.
    get offset() { return offset; },
    advance(seconds) { offset += seconds; write(); },
    // Forward to whole seconds short of `moment` (ms), never past it nor back:
    // a test waiting for a minute jumps to just before it.
    advanceUpTo(moment) {
      const seconds = Math.floor((moment - Date.now()) / 1000) - offset;
      if (seconds > 0) { offset += seconds; write(); }
    },
    // The app's current time, as a Date.
    now() { return new Date(Date.now() + offset * 1000); },
  };
}

module.exports = { makeFakeClock };
