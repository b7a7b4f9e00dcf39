'use strict';
// The tone player on a real Web Audio engine: headless Chromium renders the
// notes, fires their end events and closes the context on stop.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage } = require('./support/serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('./support/chromium.js');


// Runs before the page's scripts: records every context the page creates and
// counts the notes it starts and the ones the engine reports as ended.
function watchAudio() {
  window.__audio = { contexts: [], created: 0, ended: 0 };
  const Native = window.AudioContext;
  window.AudioContext = class extends Native {
    constructor(...args) {
      super(...args);
      window.__audio.contexts.push(this);
    }

    createOscillator() {
      const oscillator = super.createOscillator();
      window.__audio.created += 1;
      oscillator.addEventListener('ended', () => { window.__audio.ended += 1; });
      return oscillator;
    }
  };
}

let server;
let context;
let profile;

test.before(async () => {
  server = await servePage();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-audio-'));
  context = await chromium.launchPersistentContext(profile, CHROMIUM);
  await context.route(FONT_HOSTS, (route) => route.abort());
  await context.addInitScript(watchAudio);
});

test.after(async () => {
  if (context) await context.close();
  if (server) await server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

async function openPage() {
  const page = await context.newPage();
  const errors = [];
  await page.goto(server.url);
  await page.waitForFunction(() => typeof AudioPlayer === 'object');
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  return { page, errors };
}

test('an alarm rings on a real context, and stop closes it without error', async () => {
  const { page, errors } = await openPage();
  try {
    await page.evaluate(() => AudioPlayer.playAlarm('rooster', { startVolume: 0.1, endVolume: 0.7, duration: 30 }));
    assert.equal(await page.evaluate(() => AudioPlayer.isPlaying()), true);
    // Let it ring for a couple of seconds of audio time.
    await page.waitForFunction(() => window.__audio.contexts[0].currentTime >= 2, null, { polling: 100 });
    const ringing = await page.evaluate(() => ({
      state: window.__audio.contexts[0].state,
      created: window.__audio.created,
      ended: window.__audio.ended,
    }));
    assert.equal(ringing.state, 'running');
    assert.ok(ringing.created >= 15, `notes started: ${ringing.created}`);
    assert.ok(ringing.ended >= 10, `notes ended by the engine: ${ringing.ended}`);

    await page.evaluate(() => { AudioPlayer.stop(); AudioPlayer.stop(); });
    await page.waitForFunction(() => window.__audio.contexts[0].state === 'closed');
    const after = await page.evaluate(() => ({
      playing: AudioPlayer.isPlaying(),
      contexts: window.__audio.contexts.length,
      created: window.__audio.created,
    }));
    assert.equal(after.playing, false);
    assert.equal(after.contexts, 1);
    // Nothing more is started once stopped.
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.__audio.created), after.created);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a preview ends by itself and closes its context', async () => {
  const { page, errors } = await openPage();
  try {
    await page.evaluate(() => AudioPlayer.preview('classic-alarm'));
    assert.equal(await page.evaluate(() => AudioPlayer.isPlaying()), true);
    await page.waitForFunction(() => !AudioPlayer.isPlaying(), null, { polling: 50 });
    await page.waitForFunction(() => window.__audio.contexts[0].state === 'closed');
    const audio = await page.evaluate(() => ({ contexts: window.__audio.contexts.length, created: window.__audio.created }));
    assert.deepEqual(audio, { contexts: 1, created: 2 });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
