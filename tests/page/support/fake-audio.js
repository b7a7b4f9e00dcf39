'use strict';
// A small recording stand-in for the Web Audio interface, for page tests run
// with tests/page/support/load-page.js. Nothing is rendered; every call that
// the page makes is written down so a test can read back what would sound.
//
//   const { installFakeAudio } = require('./support/fake-audio');
//   let audio;
//   const page = await loadPage({ beforeScripts: (w) => { audio = installFakeAudio(w); } });
//
// installFakeAudio(window, options) defines the context constructor on the
// window and returns the recorder. It must run after the page's fake clock is
// installed (beforeScripts does), because time comes from that clock.
//   options.name          'AudioContext' (default) or 'webkitAudioContext': the
//                         only constructor the window then offers
//   options.initialState  'running' (default) or 'suspended' for new contexts
//
// Recorder:
//   contexts        every context created, in order
//   oscillators     every oscillator created, in order, over all contexts
//   gains           every gain node created, in order
//   lastContext()   the newest context, or undefined
//   notes(ctx?)     one record per started oscillator (of ctx, or of all):
//                   { oscillator, context, type, frequency, start, stop, envelope,
//                     ended } with times in the context's seconds; envelope is
//                   the note gain's recorded events; ended is a boolean
//
// Context (FakeAudioContext):
//   currentTime     seconds since creation on the page's clock (window Date);
//                   it stands still while suspended or closed
//   state           'running' | 'suspended' | 'closed'; resume() and close()
//                   change it when their promise settles, as browsers do
//   resumeCalls, closeCalls   how often each was called
//   destination     the output node
//   createOscillator(), createGain()
//
// Every node: context, connections (nodes it is connected to now),
//   connectLog / disconnectLog (arrays of targets; disconnect() with no
//   argument logs null), connect(target) returns target.
// AudioParam (osc.frequency, gain.gain): value (initial value),
//   events [{ type: 'set'|'ramp', value, time }], valueAt(time).
// Oscillator: type, frequency, startTime, stopTime (the one in force),
//   stopCalls [{ when, at }] (requested time and context time of the call),
//   ended; onended and addEventListener('ended') both fire once, when the stop
//   time has passed on the fake clock, unless the context was closed first.
//   start() twice or stop() before start() throw InvalidStateError, as in
//   browsers; stop() after the end is ignored.

const WAVEFORMS = new Set(['sine', 'square', 'sawtooth', 'triangle', 'custom']);

function domError(window, name, message) {
  const Ctor = window.DOMException || Error;
  return new Ctor(message, name);
}

function installFakeAudio(window, options = {}) {
  const constructorName = options.name || 'AudioContext';
  const initialState = options.initialState || 'running';
  const recorder = {
    contexts: [],
    oscillators: [],
    gains: [],
    lastContext() {
      return this.contexts[this.contexts.length - 1];
    },
    notes(context) {
      return this.oscillators
        .filter((osc) => osc.startTime !== null && (!context || osc.context === context))
        .map((osc) => {
          const envelope = osc.connections.find((node) => node.gain) || osc.connectLog.find((node) => node.gain);
          return {
            oscillator: osc,
            context: osc.context,
            type: osc.type,
            frequency: osc.frequency.events.length ? osc.frequency.events[0].value : osc.frequency.value,
            start: osc.startTime,
            stop: osc.stopTime,
            envelope: envelope ? envelope.gain.events : [],
            ended: osc.ended,
          };
        });
    },
  };

  class FakeAudioParam {
    constructor(value) {
      this.value = value;
      this.defaultValue = value;
      this.events = [];
    }

    record(type, value, time) {
      if (!Number.isFinite(value) || !Number.isFinite(time)) {
        throw new window.TypeError(`non-finite AudioParam ${type} (${value}, ${time})`);
      }
      if (time < 0) throw new window.RangeError(`negative AudioParam time ${time}`);
      this.events.push({ type, value, time });
      return this;
    }

    setValueAtTime(value, time) {
      return this.record('set', value, time);
    }

    linearRampToValueAtTime(value, time) {
      return this.record('ramp', value, time);
    }

    // The value the automation gives at `time`: steps hold, ramps run from
    // the previous event's value and time to their own.
    valueAt(time) {
      let value = this.value;
      let from = { value: this.value, time: 0 };
      for (const event of [...this.events].sort((a, b) => a.time - b.time)) {
        if (event.time <= time) {
          value = event.value;
          from = event;
          continue;
        }
        if (event.type === 'ramp') {
          const share = (time - from.time) / (event.time - from.time);
          return from.value + (event.value - from.value) * share;
        }
        break;
      }
      return value;
    }
  }

  class FakeAudioNode {
    constructor(context) {
      this.context = context;
      this.connections = [];
      this.connectLog = [];
      this.disconnectLog = [];
    }

    connect(target) {
      if (!target || !(target instanceof FakeAudioNode)) {
        throw new window.TypeError('connect() needs an audio node');
      }
      if (target.context !== this.context) {
        throw domError(window, 'InvalidAccessError', 'nodes belong to different contexts');
      }
      this.connections.push(target);
      this.connectLog.push(target);
      return target;
    }

    disconnect(target) {
      if (target === undefined) {
        this.connections = [];
        this.disconnectLog.push(null);
        return;
      }
      const at = this.connections.indexOf(target);
      if (at === -1) throw domError(window, 'InvalidAccessError', 'not connected to that node');
      this.connections.splice(at, 1);
      this.disconnectLog.push(target);
    }
  }

  class FakeGainNode extends FakeAudioNode {
    constructor(context) {
      super(context);
      this.gain = new FakeAudioParam(1);
    }
  }

  class FakeOscillatorNode extends FakeAudioNode {
    constructor(context) {
      super(context);
      this.frequency = new FakeAudioParam(440);
      this.detune = new FakeAudioParam(0);
      this.waveform = 'sine';
      this.startTime = null;
      this.stopTime = null;
      this.stopCalls = [];
      this.ended = false;
      this.onended = null;
      this.listeners = [];
      this.endTimer = null;
    }

    get type() {
      return this.waveform;
    }

    // Browsers ignore an unknown enum value on assignment.
    set type(value) {
      if (WAVEFORMS.has(value)) this.waveform = value;
    }

    addEventListener(name, listener) {
      if (name === 'ended') this.listeners.push(listener);
    }

    removeEventListener(name, listener) {
      this.listeners = this.listeners.filter((entry) => entry !== listener);
    }

    start(when = 0) {
      if (this.startTime !== null) throw domError(window, 'InvalidStateError', 'start() called twice');
      if (!Number.isFinite(when) || when < 0) throw new window.RangeError(`bad start time ${when}`);
      this.startTime = Math.max(when, this.context.currentTime);
    }

    stop(when = 0) {
      if (this.startTime === null) throw domError(window, 'InvalidStateError', 'stop() before start()');
      if (!Number.isFinite(when) || when < 0) throw new window.RangeError(`bad stop time ${when}`);
      this.stopCalls.push({ when, at: this.context.currentTime });
      if (this.ended) return;
      // The latest stop() replaces any earlier one.
      this.stopTime = Math.max(when, this.context.currentTime);
      if (this.endTimer !== null) window.clearTimeout(this.endTimer);
      const delayMs = Math.max(0, Math.round((this.stopTime - this.context.currentTime) * 1000));
      this.endTimer = window.setTimeout(() => this.finish(), delayMs);
    }

    finish() {
      this.endTimer = null;
      if (this.ended || this.context.state === 'closed' || this.context.closeCalls > 0) return;
      if (this.context.currentTime < this.stopTime) {
        // The context was suspended for a while: its time lags the clock.
        const lagMs = Math.ceil((this.stopTime - this.context.currentTime) * 1000);
        this.endTimer = window.setTimeout(() => this.finish(), lagMs);
        return;
      }
      this.ended = true;
      const event = { type: 'ended', target: this };
      if (typeof this.onended === 'function') this.onended(event);
      for (const listener of this.listeners) listener.call(this, event);
    }
  }

  class FakeAudioContext {
    constructor() {
      this.state = initialState;
      this.sampleRate = 48000;
      this.resumeCalls = 0;
      this.closeCalls = 0;
      this.elapsedMs = 0;
      this.runningSince = initialState === 'running' ? window.Date.now() : null;
      this.destination = new FakeAudioNode(this);
      this.destination.maxChannelCount = 2;
      recorder.contexts.push(this);
    }

    get currentTime() {
      const running = this.runningSince === null ? 0 : window.Date.now() - this.runningSince;
      return (this.elapsedMs + running) / 1000;
    }

    freezeTime() {
      if (this.runningSince !== null) {
        this.elapsedMs += window.Date.now() - this.runningSince;
        this.runningSince = null;
      }
    }

    createOscillator() {
      const node = new FakeOscillatorNode(this);
      recorder.oscillators.push(node);
      return node;
    }

    createGain() {
      const node = new FakeGainNode(this);
      recorder.gains.push(node);
      return node;
    }

    resume() {
      this.resumeCalls += 1;
      return Promise.resolve().then(() => {
        if (this.state === 'closed') throw domError(window, 'InvalidStateError', 'context is closed');
        if (this.state !== 'running') {
          this.state = 'running';
          this.runningSince = window.Date.now();
        }
      });
    }

    suspend() {
      return Promise.resolve().then(() => {
        if (this.state === 'closed') throw domError(window, 'InvalidStateError', 'context is closed');
        this.freezeTime();
        this.state = 'suspended';
      });
    }

    close() {
      this.closeCalls += 1;
      if (this.state === 'closed') {
        return Promise.reject(domError(window, 'InvalidStateError', 'context is already closed'));
      }
      return Promise.resolve().then(() => {
        this.freezeTime();
        this.state = 'closed';
      });
    }
  }

  if (constructorName === 'webkitAudioContext') {
    delete window.AudioContext;
  } else {
    delete window.webkitAudioContext;
  }
  window[constructorName] = FakeAudioContext;
  return recorder;
}

module.exports = { installFakeAudio };
