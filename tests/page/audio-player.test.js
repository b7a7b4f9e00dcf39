'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./support/load-page');
const { installFakeAudio } = require('./support/fake-audio');

const EPSILON = 1e-9;
// A playback's first note waits this long for the new sound output to start.
const FIRST_MS = 200;
const FIRST = FIRST_MS / 1000;

async function withPlayer(options, body) {
  let audio = null;
  const page = await loadPage({
    // In the page's order: the player takes its defaults from the alarm store.
    scripts: ['storage.js', 'audio-player.js', 'alarm-manager.js'],
    ready: false,
    beforeScripts: (window) => {
      if (options.audio !== false) audio = installFakeAudio(window, options.audio);
    },
  });
  try {
    await body({ player: page.evaluate('AudioPlayer'), audio, page });
  } finally {
    page.close();
  }
}

// Lets resume()/close() promises settle.
const settle = () => new Promise((resolve) => setImmediate(resolve));

function near(actual, expected, message) {
  assert.ok(Math.abs(actual - expected) < EPSILON, `${message}: ${actual} != ${expected}`);
}

// The context's master gain: the gain node wired to its output.
function masterOf(audio, context) {
  const masters = audio.gains.filter((g) => g.context === context && g.connectLog.includes(context.destination));
  assert.equal(masters.length, 1, 'one master gain per playback');
  return masters[0];
}

// The notes of a context that sound: booked to start by `untilSeconds` and
// not silenced before their start. The player books notes ahead on the audio
// clock, so later ones may already exist.
function sounded(audio, context, untilSeconds = Infinity) {
  return audio.notes(context).filter((n) => n.start <= untilSeconds + EPSILON && n.stop > n.start);
}

// Checks every note of a context that sounds until `until` (seconds) against
// [startMs, frequency] pairs: its waveform, pitch, start, stop, envelope and
// wiring into the master gain.
function assertNotes(audio, context, { type, noteMs, notes, until = Infinity }, label) {
  const played = sounded(audio, context, until);
  assert.deepEqual(played.map((n) => n.frequency), notes.map(([, f]) => f), `${label}: pitches`);
  const master = masterOf(audio, context);
  played.forEach((note, i) => {
    const start = notes[i][0] / 1000;
    const stop = start + noteMs / 1000;
    const what = `${label} note ${i}`;
    assert.equal(note.type, type, what);
    near(note.start, start, `${what} start`);
    near(note.stop, stop, `${what} stop`);
    assert.deepEqual(note.envelope.map((e) => [e.type, e.value]), [['set', 0], ['ramp', 0.8], ['ramp', 0]], what);
    near(note.envelope[0].time, start, `${what} envelope start`);
    near(note.envelope[1].time, start + 0.02, `${what} attack`);
    near(note.envelope[2].time, stop, `${what} release`);
    const envelope = note.oscillator.connectLog[0];
    assert.equal(note.oscillator.connectLog.length, 1, what);
    assert.deepEqual(envelope.connectLog, [master], `${what} goes through the master gain`);
  });
}

// [startMs, frequency] for the steps of a pitch sequence at `tempo`, from
// the playback's first note.
function steps(frequencies, tempo) {
  return frequencies.map((f, i) => [FIRST_MS + i * tempo, f]).filter(([, f]) => f > 0);
}

test('alarm tones play their notes step by step', async () => {
  const tones = [
    ['gentle-rise', 'sine', 500, [262, 330, 392, 523, 262]],
    ['ocean-waves', 'sine', 800, [110, 196, 130, 165, 165, 130, 196, 110, 110, 196]],
    ['soft-piano', 'sine', 400, [262, 294, 330, 349, 392, 440, 494, 523, 262]],
    ['zen-bells', 'sine', 1200, [440, 554, 659, 440]],
    // Rests keep their step; five entries mean the cycle's last note and the
    // next cycle's first follow each other with no rest between.
    ['digital-beep', 'square', 200, [880, 0, 880, 0, 880, 880, 0, 880]],
    ['classic-alarm', 'square', 150, [660, 880, 660, 880, 660]],
    ['rooster', 'sawtooth', 100, [220, 330, 440, 550, 660, 880, 660, 440, 220]],
    ['harp', 'sine', 120, [262, 294, 330, 349, 392, 440, 494, 523, 587, 659, 262]],
  ];
  for (const [id, type, tempo, sequence] of tones) {
    await withPlayer({}, ({ player, audio, page }) => {
      player.playAlarm(id, { startVolume: 0.5, endVolume: 0.5, duration: 0 });
      page.clock.tick(FIRST_MS + (sequence.length - 1) * tempo);
      const context = audio.lastContext();
      assert.equal(audio.contexts.length, 1, id);
      const until = (FIRST_MS + (sequence.length - 1) * tempo) / 1000;
      assertNotes(audio, context, { type, noteMs: tempo * 0.8, notes: steps(sequence, tempo), until }, id);
      assert.equal(player.isPlaying(), true, id);
      // The following notes are already booked on the audio clock.
      const ahead = audio.notes(context).filter((n) => n.start > until + EPSILON);
      if (tempo < 1000) assert.ok(ahead.length >= 1, `${id}: notes booked ahead`);
      assert.ok(ahead.every((n) => n.start <= until + 1 + tempo / 1000), `${id}: within about a second`);
    });
  }
});

test('random tones draw every pitch anew from their own list', async () => {
  const tones = [
    ['morning-birds', 150, [1047, 1175, 1319, 1397, 1319, 1175]],
    ['wind-chimes', 300, [523, 659, 784, 880, 1047]],
  ];
  for (const [id, tempo, list] of tones) {
    // Driven draws: r picks entry floor(r * length).
    await withPlayer({}, ({ player, audio, page }) => {
      const draws = [0, 0.9999, 0.5, 0.2, 0.5];
      page.window.Math.random = () => draws.shift();
      player.playAlarm(id, { duration: 0 });
      page.clock.tick(FIRST_MS + 4 * tempo);
      const expected = [0, 0.9999, 0.5, 0.2, 0.5].map((r) => list[Math.floor(r * list.length)]);
      assertNotes(audio, audio.lastContext(),
        { type: 'sine', noteMs: tempo * 0.8, notes: steps(expected, tempo), until: (FIRST_MS + 4 * tempo) / 1000 }, id);
    });
    // Real draws stay inside the list.
    await withPlayer({}, ({ player, audio, page }) => {
      player.playAlarm(id, { duration: 0 });
      page.clock.tick(FIRST_MS + 199 * tempo);
      const pitches = sounded(audio, audio.lastContext(), (FIRST_MS + 199 * tempo) / 1000).map((n) => n.frequency);
      assert.equal(pitches.length, 200, id);
      assert.ok(pitches.every((f) => list.includes(f)), `${id}: ${pitches.filter((f) => !list.includes(f))}`);
      assert.ok(new Set(pitches).size > 1, `${id}: drawn anew each note`);
    });
  }
});

test('an unknown tone id plays gentle-rise', async () => {
  for (const id of ['no-such-tone', '', undefined, 'toString', '__proto__']) {
    await withPlayer({}, ({ player, audio, page }) => {
      player.playAlarm(id, { duration: 0 });
      page.clock.tick(FIRST_MS + 1000);
      assertNotes(audio, audio.lastContext(),
        { type: 'sine', noteMs: 400, notes: steps([262, 330, 392], 500), until: FIRST + 1 }, String(id));
    });
  }
});

test('the master gain fades in steps of 100 ms and then holds', async () => {
  const fades = [
    // [options, expected start, end, step count]
    [{ startVolume: 0.1, endVolume: 0.7, duration: 30 }, 0.1, 0.7, 300],
    [{}, 0.1, 1.0, 300],
    [{ startVolume: null, endVolume: null, duration: null }, 0.1, 1.0, 300],
    [{ startVolume: 0, endVolume: 0.5, duration: 2 }, 0, 0.5, 20],
    // 2.5 steps' worth: the third step is clamped to the end volume.
    [{ startVolume: 0.2, endVolume: 0.45, duration: 0.25 }, 0.2, 0.45, 3],
  ];
  for (const [options, start, end, count] of fades) {
    const stepSize = (end - start) / ((options.duration ?? 30) * 10);
    const label = JSON.stringify(options);
    await withPlayer({}, ({ player, audio, page }) => {
      player.playAlarm('gentle-rise', options);
      page.clock.tick(count * 100 + 5000);
      const events = masterOf(audio, audio.lastContext()).gain.events;
      assert.deepEqual(events[0], { type: 'set', value: start, time: 0 }, label);
      const fade = events.slice(1);
      assert.equal(fade.length, count, `${label}: steps`);
      assert.ok(fade.every((e) => e.type === 'set'), `${label}: steps, not ramps`);
      fade.forEach((e, i) => {
        near(e.time, (i + 1) / 10, `${label} step ${i} time`);
        near(e.value, Math.min(start + stepSize * (i + 1), end), `${label} step ${i}`);
      });
      assert.equal(fade[fade.length - 1].value, end, `${label}: last step is the end volume`);
    });
  }
});

test('a fade that does not rise, or has no length, leaves the start volume alone', async () => {
  const cases = [
    ['end below start', { startVolume: 0.1, endVolume: 0.05, duration: 30 }, true],
    ['end equal to start', { startVolume: 0.4, endVolume: 0.4, duration: 30 }, true],
    ['duration 0', { startVolume: 0.4, endVolume: 1, duration: 0 }, false],
    ['negative duration', { startVolume: 0.4, endVolume: 1, duration: -5 }, false],
  ];
  for (const [name, options, timerAtFirst] of cases) {
    await withPlayer({}, ({ player, audio, page }) => {
      player.playAlarm('gentle-rise', options);
      // Gentle-rise's first note ends at 400 ms: between 50 and 150 ms only
      // the fade timer, if any, can go away.
      page.clock.tick(50);
      const before = page.clock.countTimers();
      page.clock.tick(100);
      assert.equal(before - page.clock.countTimers(), timerAtFirst ? 1 : 0, `${name}: fade timer at the first tick`);
      page.clock.tick(60_000);
      const events = masterOf(audio, audio.lastContext()).gain.events;
      assert.deepEqual(events, [{ type: 'set', value: options.startVolume, time: 0 }], name);
    });
  }
});

test('every playback runs on a fresh context that stop closes', async () => {
  await withPlayer({}, async ({ player, audio, page }) => {
    player.playAlarm('classic-alarm', { duration: 0 });
    page.clock.tick(FIRST_MS + 100);
    const first = audio.lastContext();
    const sounding = audio.notes(first)[0].oscillator;
    const booked = audio.notes(first).length;
    player.playAlarm('rooster', { duration: 0 });
    await settle();
    assert.equal(audio.contexts.length, 2);
    assert.equal(first.state, 'closed');
    assert.equal(first.closeCalls, 1);
    assert.equal(sounding.stopCalls.length, 2, 'the sounding note was stopped');
    assert.equal(audio.lastContext().state, 'running');
    page.clock.tick(1000);
    assert.equal(audio.notes(first).length, booked, 'nothing more on the old context');
    assert.equal(sounded(audio, first).length, 1, 'booked notes of the old context never sound');
  });
});

test('stop silences everything, is safe twice and while idle', async () => {
  await withPlayer({}, async ({ player, audio, page }) => {
    player.stop();
    assert.equal(audio.contexts.length, 0, 'stop while idle makes no context');

    player.playAlarm('digital-beep', {});
    page.clock.tick(FIRST_MS + 1030);
    const context = audio.lastContext();
    const master = masterOf(audio, context);
    const sounding = audio.notes(context).filter((n) => !n.ended && n.start <= FIRST + 1.03);
    assert.equal(sounding.length, 1);
    const ahead = audio.notes(context).filter((n) => n.start > FIRST + 1.03);
    assert.ok(ahead.length > 0, 'notes booked ahead');
    player.stop();
    player.stop();
    await settle();
    assert.equal(player.isPlaying(), false);
    assert.equal(context.closeCalls, 1);
    assert.equal(context.state, 'closed');
    const [scheduled, immediate] = sounding[0].oscillator.stopCalls;
    near(scheduled.when, FIRST + 1.16, 'scheduled end of the note');
    assert.equal(immediate.when, 0, 'stopped at once');
    for (const note of ahead) assert.ok(note.oscillator.stopTime <= FIRST + 1.03 + EPSILON, 'a booked note never sounds');
    const last = master.gain.events[master.gain.events.length - 1];
    assert.deepEqual([last.type, last.value], ['set', 0]);
    near(last.time, FIRST + 1.03, 'silenced at stop');
    assert.deepEqual(master.connections, []);
    const created = audio.oscillators.length;
    page.clock.tick(10_000);
    assert.equal(audio.oscillators.length, created, 'no notes after stop');
    assert.equal(page.clock.countTimers(), 0, 'no timers left');
    assert.deepEqual(page.logs, []);
  });
});

test('a suspended context is resumed; webkitAudioContext serves where AudioContext is missing', async () => {
  await withPlayer({ audio: { initialState: 'suspended' } }, async ({ player, audio, page }) => {
    player.playAlarm('harp', { duration: 0 });
    assert.equal(audio.lastContext().resumeCalls, 1);
    await settle();
    assert.equal(audio.lastContext().state, 'running');
    page.clock.tick(FIRST_MS + 120);
    assert.equal(sounded(audio, audio.lastContext(), FIRST + 0.12).length, 2);
  });
  await withPlayer({ audio: { name: 'webkitAudioContext' } }, ({ player, audio, page }) => {
    assert.equal(page.window.AudioContext, undefined);
    player.preview('classic-alarm');
    assert.equal(audio.contexts.length, 1);
    assert.deepEqual(sounded(audio, audio.lastContext(), FIRST).map((n) => n.frequency), [660]);
  });
});

test('without any audio interface, playing stays silent instead of throwing', async () => {
  await withPlayer({ audio: false }, ({ player, page }) => {
    assert.equal(page.window.AudioContext, undefined);
    player.playAlarm('harp', {});
    player.preview('harp');
    assert.equal(player.isPlaying(), false);
    page.clock.tick(5000);
    assert.equal(page.messages('Audio playback failed:', 'error').length, 2);
    player.stop();
  });
});

test('previews play at most six list entries 250 ms apart and stop themselves', async () => {
  const previews = [
    ['classic-alarm', 'square', [660, 880]],
    ['digital-beep', 'square', [880, 0, 880, 0, 880]],
    ['harp', 'sine', [262, 294, 330, 349, 392, 440]],
    ['ocean-waves', 'sine', [110, 130, 165, 196]],
    ['morning-birds', 'sine', [1047, 1175, 1319, 1397, 1319, 1175]],
    ['zen-bells', 'sine', [440, 554, 659]],
    ['unknown', 'sine', [262, 330, 392, 523]],
  ];
  for (const [id, type, sequence] of previews) {
    await withPlayer({}, async ({ player, audio, page }) => {
      player.preview(id);
      const context = audio.lastContext();
      assert.deepEqual(masterOf(audio, context).gain.events, [{ type: 'set', value: 0.6, time: 0 }], id);
      const length = FIRST_MS + sequence.length * 250;
      page.clock.tick(length - 1);
      assert.equal(player.isPlaying(), true, `${id}: still playing before its end`);
      page.clock.tick(1);
      assert.equal(player.isPlaying(), false, `${id}: ended after ${length} ms`);
      await settle();
      assert.equal(context.state, 'closed', id);
      page.clock.tick(5000);
      assertNotes(audio, context, { type, noteMs: 250, notes: steps(sequence, 250) }, id);
      assert.equal(audio.contexts.length, 1, id);
    });
  }
});

test('a new preview or alarm supersedes a preview completely', async () => {
  await withPlayer({}, async ({ player, audio, page }) => {
    player.preview('harp');
    page.clock.tick(FIRST_MS + 600);
    const first = audio.lastContext();
    player.preview('classic-alarm');
    const second = audio.lastContext();
    page.clock.tick(FIRST_MS + 499);
    assert.equal(player.isPlaying(), true, 'the first preview\'s timer did not stop the second');
    page.clock.tick(1);
    assert.equal(player.isPlaying(), false);
    page.clock.tick(3000);
    assert.deepEqual(sounded(audio, first).map((n) => n.frequency), [262, 294, 330]);
    assert.deepEqual(sounded(audio, second).map((n) => n.frequency), [660, 880]);

    player.preview('digital-beep');
    page.clock.tick(300);
    player.playAlarm('rooster', { duration: 0 });
    const alarm = audio.lastContext();
    page.clock.tick(5000);
    assert.equal(player.isPlaying(), true, 'the alarm outlives the preview it replaced');
    await settle();
    assert.equal(alarm.state, 'running');
    assert.equal(sounded(audio, alarm, FIRST + 5).length, 51);
    assert.equal(audio.contexts.filter((c) => c.state !== 'closed').length, 1);

    player.preview('harp');
    await settle();
    assert.equal(alarm.state, 'closed', 'a preview stops the ringing alarm');
    player.stop();
  });
});

test('getAvailableSounds lists the ten tones in table order', async () => {
  await withPlayer({}, ({ player }) => {
    assert.deepEqual(JSON.parse(JSON.stringify(player.getAvailableSounds())), [
      { id: 'gentle-rise', name: '🌅 Gentle Rise' },
      { id: 'morning-birds', name: '🐦 Morning Birds' },
      { id: 'ocean-waves', name: '🌊 Ocean Waves' },
      { id: 'wind-chimes', name: '🎐 Wind Chimes' },
      { id: 'soft-piano', name: '🎹 Soft Piano' },
      { id: 'zen-bells', name: '🔔 Zen Bells' },
      { id: 'digital-beep', name: '📟 Digital Beep' },
      { id: 'classic-alarm', name: '⏰ Classic Alarm' },
      { id: 'rooster', name: '🐓 Rooster' },
      { id: 'harp', name: '🎵 Harp' },
    ]);
  });
});

test('an hour of ringing keeps only sounding notes listed', async () => {
  await withPlayer({}, ({ player, audio, page }) => {
    player.playAlarm('rooster', {});
    // An hour plus a little, so the stop falls while a note sounds.
    page.clock.tick(FIRST_MS + 3600 * 1000 + 30);
    const context = audio.lastContext();
    assert.equal(sounded(audio, context, FIRST + 3600.03).length, 36001);
    const before = audio.oscillators.map((osc) => osc.stopCalls.length);
    player.stop();
    const silenced = audio.oscillators.filter((osc, i) => osc.stopCalls.length > before[i]);
    // Only the note still sounding and the ones booked ahead (at most a
    // second of them) are left to silence.
    const started = silenced.filter((osc) => osc.startTime <= FIRST + 3600.03);
    assert.equal(started.length, 1);
    near(started[0].startTime, FIRST + 3600, 'the sounding note');
    assert.ok(silenced.length <= 12, `silenced ${silenced.length}`);
    const ended = audio.oscillators.filter((osc) => osc.ended).length;
    assert.equal(ended, 36000);
  });
});

test('notes keep the beat on the audio clock when the page runs its timers late', async () => {
  await withPlayer({}, ({ player, audio, page }) => {
    player.playAlarm('classic-alarm', { duration: 0 });
    // A page so busy that every timer fires up to 700 ms late (jump runs
    // each due timer once, at the end of the jump).
    for (let i = 0; i < 10; i += 1) page.clock.jump(700);
    const context = audio.lastContext();
    const notes = sounded(audio, context, FIRST + 7);
    assert.equal(notes.length, 47, 'one note every 150 ms, none missing');
    notes.forEach((note, i) => {
      near(note.start, FIRST + i * 0.15, `note ${i} on the grid`);
      assert.equal(note.frequency, i % 2 === 0 ? 660 : 880, `note ${i} pitch`);
    });
  });
});

test('after a hold-up longer than the look-ahead the beat starts again from the present', async () => {
  await withPlayer({}, ({ player, audio, page }) => {
    player.playAlarm('digital-beep', { duration: 0 });
    page.clock.jump(5000);  // a suspended machine: no timer ran for 5 s
    page.clock.tick(2000);
    const starts = sounded(audio, audio.lastContext(), 7).map((n) => n.start);
    const late = starts.filter((t) => t > 1);
    // Nothing is crammed into the moment the timers come back: the grid
    // moves to 5 s and keeps its 200 ms steps (rests included).
    assert.ok(late.length > 0);
    near(late[0], 5, 'first note after the hold-up');
    late.slice(1).forEach((t, i) => {
      const gap = t - late[i];
      assert.ok(Math.abs(gap - 0.2) < EPSILON || Math.abs(gap - 0.4) < EPSILON, `gap ${gap}`);
    });
  });
});
