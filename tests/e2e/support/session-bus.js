'use strict';
// A private D-Bus session bus for one test, listening on a socket in the
// given folder, so instances of the app meet only each other.
const { spawn } = require('node:child_process');
const path = require('node:path');

function startSessionBus(dir) {
  return new Promise((resolve, reject) => {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile',
      `--address=unix:path=${path.join(dir, 'bus')}`, '--print-address=1'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    let errors = '';
    bus.stderr.on('data', (chunk) => { errors += chunk; });
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        resolve({
          address: text.split('\n')[0].trim(),
          stop: () => new Promise((done) => {
            if (bus.exitCode !== null || bus.signalCode !== null) return done();
            bus.once('exit', done);
            bus.kill('SIGTERM');
          }),
        });
      }
    });
    bus.on('exit', (code) => reject(new Error(`dbus-daemon ended (${code}): ${errors}`)));
  });
}

module.exports = { startSessionBus };
