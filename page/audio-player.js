// Synthesised alarm tones: each tone is a repeating pattern of short notes,
// one oscillator and one envelope gain per note, all through one master gain.
// No sound files are needed.
const AudioPlayer = (function () {
  const SOUNDS = {
    'gentle-rise': { name: '🌅 Gentle Rise', type: 'sine', frequencies: [262, 330, 392, 523], tempo: 500, pattern: 'ascending' },
    'morning-birds': { name: '🐦 Morning Birds', type: 'sine', frequencies: [1047, 1175, 1319, 1397, 1319, 1175], tempo: 150, pattern: 'random' },
    'ocean-waves': { name: '🌊 Ocean Waves', type: 'sine', frequencies: [110, 130, 165, 196], tempo: 800, pattern: 'wave' },
    'wind-chimes': { name: '🎐 Wind Chimes', type: 'sine', frequencies: [523, 659, 784, 880, 1047], tempo: 300, pattern: 'random' },
    'soft-piano': { name: '🎹 Soft Piano', type: 'sine', frequencies: [262, 294, 330, 349, 392, 440, 494, 523], tempo: 400, pattern: 'ascending' },
    'zen-bells': { name: '🔔 Zen Bells', type: 'sine', frequencies: [440, 554, 659], tempo: 1200, pattern: 'sequence' },
    'digital-beep': { name: '📟 Digital Beep', type: 'square', frequencies: [880, 0, 880, 0, 880], tempo: 200, pattern: 'sequence' },
    'classic-alarm': { name: '⏰ Classic Alarm', type: 'square', frequencies: [660, 880], tempo: 150, pattern: 'alternate' },
    'rooster': { name: '🐓 Rooster', type: 'sawtooth', frequencies: [220, 330, 440, 550, 660, 880, 660, 440], tempo: 100, pattern: 'sequence' },
    'harp': { name: '🎵 Harp', type: 'sine', frequencies: [262, 294, 330, 349, 392, 440, 494, 523, 587, 659], tempo: 120, pattern: 'ascending' }
  };

  const NOTE_PEAK = 0.8;
  const NOTE_ATTACK_SECONDS = 0.02;
  // Notes take 80 % of their step, so consecutive notes stay distinct.
  const NOTE_LENGTH_SHARE = 0.8;
  const FADE_TICK_MS = 100;
  const PREVIEW_GAIN = 0.6;
  const PREVIEW_MAX_NOTES = 6;
  const PREVIEW_STEP_MS = 250;
  const PREVIEW_NOTE_SECONDS = 0.25;
  // Notes are placed on the audio clock ahead of time, so a busy page whose
  // timers run late cannot bend the rhythm: each scheduler run books every
  // note that starts within the look-ahead, and runs come far more often
  // than the look-ahead lasts.
  const LOOKAHEAD_SECONDS = 1.0;
  const SCHEDULER_TICK_MS = 200;
  // WebKitGTK hands an all-silent stretch of output to GStreamer as a gap,
  // which the sound server never gets: the stream runs dry in every rest
  // between notes and then drops the start of the next note (its attack,
  // heard as a click and up to 25 ms late). A constant far below the
  // smallest step of any output keeps the stream fed without a sound.
  const KEEP_FED_LEVEL = 1e-7;
  // Every playback starts a new sound output, and its start-up drops up to
  // about the first 75 ms it is handed (WebKitGTK, measured): a note booked
  // at once lost its attack, a short beep nearly half of itself. The first
  // note waits this long, while the output already runs on the constant.
  const OUTPUT_START_SECONDS = 0.2;

  let audioContext = null;
  let gainNode = null;
  let keepFed = null;
  let isPlaying = false;
  // The repeating timer of the running note scheduler (alarm or preview).
  let playInterval = null;
  let volumeInterval = null;
  let previewTimeout = null;
  let oscillators = [];
  // Bumped by every stop: a timer callback from an earlier playback sees
  // the change and does nothing, so it can never touch a later playback.
  let playback = 0;

  function findSound(id) {
    return Object.prototype.hasOwnProperty.call(SOUNDS, id) ? SOUNDS[id] : SOUNDS[AlarmManager.RECORD_FALLBACKS.sound];
  }

  function numberOr(value, fallback) {
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  }

  function initAudioContext() {
    if (!audioContext || audioContext.state === 'closed') {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      audioContext = new AudioContextClass();
    }
    if (audioContext.state === 'suspended') {
      // Not awaited: notes scheduled meanwhile start once it runs.
      const resumed = audioContext.resume();
      if (resumed && typeof resumed.catch === 'function') resumed.catch(() => {});
    }
    return audioContext;
  }

  // Creates the playback's context and master gain; false when the web
  // view offers no audio, so the caller stays silent instead of throwing
  // into the clock's tick.
  function beginPlayback(volume) {
    try {
      const context = initAudioContext();
      gainNode = context.createGain();
      gainNode.gain.setValueAtTime(volume, context.currentTime);
      gainNode.connect(context.destination);
      if (typeof context.createConstantSource === 'function') {
        keepFed = context.createConstantSource();
        keepFed.offset.value = KEEP_FED_LEVEL;
        keepFed.connect(context.destination);
        keepFed.start();
      }
      isPlaying = true;
      return true;
    } catch (e) {
      console.error('Audio playback failed:', e);
      stop();
      return false;
    }
  }

  // One note from `start` (context seconds) lasting `duration` seconds.
  function createOscillator(type, frequency, duration, start) {
    const context = audioContext;
    const t = start;
    const oscillator = context.createOscillator();
    oscillator.type = type;
    oscillator.frequency.setValueAtTime(frequency, t);

    const envelope = context.createGain();
    envelope.gain.setValueAtTime(0, t);
    envelope.gain.linearRampToValueAtTime(NOTE_PEAK, t + NOTE_ATTACK_SECONDS);
    envelope.gain.linearRampToValueAtTime(0, t + duration);

    oscillator.connect(envelope);
    envelope.connect(gainNode);

    // An alarm may ring for hours; a finished note must not stay listed
    // (nor stay wired into the graph) until stop.
    oscillator.onended = function () {
      const index = oscillators.indexOf(oscillator);
      if (index !== -1) oscillators.splice(index, 1);
      try {
        oscillator.disconnect();
        envelope.disconnect();
      } catch (e) {
        // Already detached when the context closed.
      }
    };

    oscillator.start(t);
    oscillator.stop(t + duration);
    return oscillator;
  }

  // Books the steps of a playback on the audio clock: step n starts at
  // `first` + n x `stepSeconds`. `step(n, when)` plays step n at `when`;
  // `count` (optional) ends the steps. A scheduler that was held up for
  // longer than the look-ahead (a suspended machine) moves the grid to the
  // present instead of crowding the missed notes together.
  function startScheduler(stepSeconds, count, step, mine) {
    const context = audioContext;
    let n = 0;
    // Times are computed from the grid's origin, not summed, so hours of
    // steps gather no rounding drift.
    let origin = context.currentTime + OUTPUT_START_SECONDS;
    let sinceOrigin = 0;
    function book() {
      if (!isPlaying || mine !== playback) return;
      const now = context.currentTime;
      if (origin + sinceOrigin * stepSeconds < now) {
        origin = now;
        sinceOrigin = 0;
      }
      while (count === null || n < count) {
        const when = origin + sinceOrigin * stepSeconds;
        if (when >= now + LOOKAHEAD_SECONDS) break;
        step(n, when);
        n += 1;
        sinceOrigin += 1;
      }
    }
    book();
    playInterval = setInterval(book, SCHEDULER_TICK_MS);
  }

  function pitchFor(sound, n) {
    const list = sound.frequencies;
    const length = list.length;
    switch (sound.pattern) {
      case 'random':
        return list[Math.floor(Math.random() * length)];
      case 'alternate':
        return list[n % 2];
      case 'wave': {
        // Front entries paired with their mirror from the back.
        const w = Math.floor(n / 2) % length;
        return n % 2 === 0 ? list[w] : list[length - 1 - w];
      }
      default:
        return list[n % length];
    }
  }

  function playAlarm(soundType, options) {
    const settings = options || {};
    // A new alarm's fade, from alarm-manager.js (loaded after this script).
    const fade = AlarmManager.NEW_ALARM.volume;
    const startVolume = numberOr(settings.startVolume, fade.start);
    const endVolume = numberOr(settings.endVolume, fade.end);
    const duration = numberOr(settings.duration, fade.duration);

    stop();
    const sound = findSound(soundType);
    if (!beginPlayback(startVolume)) return;

    const mine = playback;
    const noteSeconds = sound.tempo / 1000 * NOTE_LENGTH_SHARE;
    // A rest (0 Hz) still takes its step, so later notes keep their time.
    startScheduler(sound.tempo / 1000, null, function (n, when) {
      const frequency = pitchFor(sound, n);
      if (frequency > 0) oscillators.push(createOscillator(sound.type, frequency, noteSeconds, when));
    }, mine);

    if (duration > 0) startFade(startVolume, endVolume, duration, mine);
  }

  // Steps, not a ramp: ten set values a second, the last one clamped to
  // the end volume. A fade that does not rise ends at its first tick.
  function startFade(startVolume, endVolume, duration, mine) {
    const totalSteps = duration * 1000 / FADE_TICK_MS;
    const stepSize = (endVolume - startVolume) / totalSteps;
    let steps = 0;
    let current = startVolume;
    const timer = setInterval(function () {
      if (!isPlaying || mine !== playback || current >= endVolume) {
        clearInterval(timer);
        if (volumeInterval === timer) volumeInterval = null;
        return;
      }
      steps += 1;
      // Computed from the step count, not summed, so rounding cannot
      // add a stray extra step before the end volume is reached.
      current = steps >= totalSteps ? endVolume : Math.min(startVolume + stepSize * steps, endVolume);
      gainNode.gain.setValueAtTime(current, audioContext.currentTime);
    }, FADE_TICK_MS);
    volumeInterval = timer;
  }

  function stop() {
    isPlaying = false;
    playback += 1;

    if (playInterval !== null) {
      clearInterval(playInterval);
      playInterval = null;
    }
    if (volumeInterval !== null) {
      clearInterval(volumeInterval);
      volumeInterval = null;
    }
    if (previewTimeout !== null) {
      clearTimeout(previewTimeout);
      previewTimeout = null;
    }

    if (keepFed) {
      try {
        keepFed.stop();
        keepFed.disconnect();
      } catch (e) {
        // Gone with its context.
      }
      keepFed = null;
    }

    const sounding = oscillators;
    oscillators = [];
    sounding.forEach(function (oscillator) {
      try {
        oscillator.stop();
      } catch (e) {
        // Ended notes may refuse a second stop.
      }
    });

    if (gainNode) {
      try {
        if (audioContext && audioContext.state !== 'closed') {
          gainNode.gain.setValueAtTime(0, audioContext.currentTime);
        }
        gainNode.disconnect();
      } catch (e) {
        // Nothing left to silence.
      }
      gainNode = null;
    }

    // Each playback gets a context of its own; closing it here means the
    // next alarm always starts on a fresh, working one.
    if (audioContext) {
      try {
        const closed = audioContext.close();
        if (closed && typeof closed.catch === 'function') closed.catch(() => {});
      } catch (e) {
        // Already closed.
      }
      audioContext = null;
    }
  }

  function preview(soundType) {
    stop();
    const sound = findSound(soundType);
    if (!beginPlayback(PREVIEW_GAIN)) return;

    const mine = playback;
    const noteCount = Math.min(sound.frequencies.length, PREVIEW_MAX_NOTES);
    // The first entries in list order, whatever the tone's pattern.
    startScheduler(PREVIEW_STEP_MS / 1000, noteCount, function (n, when) {
      const frequency = sound.frequencies[n];
      if (frequency > 0) oscillators.push(createOscillator(sound.type, frequency, PREVIEW_NOTE_SECONDS, when));
    }, mine);
    // The sample ends with its last step, after the output's start;
    // this timer only releases the context afterwards, the notes
    // themselves are already booked.
    previewTimeout = setTimeout(function () {
      previewTimeout = null;
      if (mine === playback) stop();
    }, OUTPUT_START_SECONDS * 1000 + noteCount * PREVIEW_STEP_MS);
  }

  function getAvailableSounds() {
    return Object.keys(SOUNDS).map(function (id) {
      return { id: id, name: SOUNDS[id].name };
    });
  }

  return {
    playAlarm: playAlarm,
    stop: stop,
    preview: preview,
    getAvailableSounds: getAvailableSounds,
    isPlaying: function () {
      return isPlaying;
    }
  };
})();
