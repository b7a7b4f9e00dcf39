'use strict';
// The private PulseAudio server of scripts/pulse-null-sink.sh for one test
// file, and recordings of its null sink.
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT } = require('./app');

const SCRIPT = path.join(ROOT, 'scripts', 'pulse-null-sink.sh');
const RATE = 48000;

function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-pulse-'));
  const out = execFileSync(SCRIPT, ['start', dir], { encoding: 'utf8' });
  const vars = Object.fromEntries(out.trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
  return {
    env: { PULSE_SERVER: vars.PULSE_SERVER },
    // Records the sink's monitor as raw signed 16-bit mono into `file`
    // until stop() resolves.
    record(file) {
      const out = fs.openSync(file, 'w');
      const parec = spawn('parec', ['-d', vars.PULSE_MONITOR, '--format=s16le', `--rate=${RATE}`, '--channels=1',
        '--latency-msec=20'], { env: { ...process.env, PULSE_SERVER: vars.PULSE_SERVER }, stdio: ['ignore', out, 'inherit'] });
      fs.closeSync(out);
      return {
        stop: () => new Promise((resolve) => {
          if (parec.exitCode !== null) { resolve(); return; }
          parec.once('exit', resolve);
          parec.kill('SIGINT');
        }),
      };
    },
    stop() {
      execFileSync(SCRIPT, ['stop', dir]);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

function analyse(file) {
  const text = execFileSync('/usr/bin/python3', [path.join(__dirname, 'analyse_tone.py'), file, String(RATE)], { encoding: 'utf8' });
  return JSON.parse(text);
}

// A note of `analyse` that opened part-way up its 20 ms attack (its first
// millisecond above a tenth of its peak; whole, about 5 %): the sound server
// dropped its start, heard as a click.
const lostAttack = (note) => note.opening !== null && note.opening > 0.1;

module.exports = { startPulse, analyse, lostAttack, RATE };
