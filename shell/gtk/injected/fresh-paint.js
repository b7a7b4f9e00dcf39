// The page-side half of the stale-pixel watcher (fresh_paint.cpp), run in
// every page of a transparent window that paints in software.
//
// The painting rules it sets the page (styles.css and app.js keep them):
// - Every change of an element's `class`, inline `style` or `hidden`, and
//   every end of a transition, costs a fresh store: a repaint of the whole
//   window. What changes every tick (the digits, the colon's blink) changes
//   by its text or by another attribute (`data-*`), never by those three, and
//   a style is written only when its value differs from the one written last.
//   A change of text inside a box drawn through a CSS filter costs a fresh
//   store as well, so text there changes no more often than once a minute.
// - Something that moves for long (the ringing clock's shake and pulse) is an
//   infinite animation whose keyframes hold their value until the next one
//   (step-end or steps(1)) and lie on a common grid: the watcher plays it
//   itself, one keyframe per fresh store. A free-running movement gets a
//   fresh store once a second only, so it smears for up to a second.
//
// How: after a class or inline style changes or a transition ends, once the
// page has painted the change (two animation frames), it asks for a fresh
// store. Something that moves leaves its previous position behind in every
// frame. An animation that holds each keyframe until the next changes only at
// its keyframes: the watcher pauses such animations and asks for a fresh
// store on the grid of their keyframes; the view's new height reaches the
// page as a resize, and there each animation is set to its next keyframe, so
// the new pose is painted whole into the new store, once, with nothing of the
// old one left. The step is the greatest common divisor of the keyframes'
// times. A free-running movement cannot be met that way; it gets a fresh
// store once a second (each is a whole-window repaint).
(function () {
  'use strict';
  var post = function (what) { window.webkit.messageHandlers.__shell_fresh_paint.postMessage(what || ''); };
  var FREE_BEAT_MS = 1000;
  var SHORTEST_STEP_MS = 1000 / 30;
  // How long before a keyframe the beat asks for the store whose resize
  // is to bring it: the way there and back to the window.
  var LEAD_MS = 10;
  var waiting = false;
  var timer = null;
  var beatMs = 0;
  // The held animations being stepped: { animation, origin } with origin
  // the time at which its current time was zero.
  var driven = [];
  var stepMs = 0;
  var lastStep = 0;
  function frames(animation) {
    var effect = animation.effect;
    return effect && typeof effect.getKeyframes === 'function' ? effect.getKeyframes() : [];
  }
  function moves(animation) {
    return frames(animation).some(function (frame) { return 'transform' in frame || 'translate' in frame || 'rotate' in frame; });
  }
  function holds(animation) {
    var list = frames(animation);
    return list.length > 1 && animation.effect.getComputedTiming().iterations === Infinity &&
      list.slice(0, -1).every(function (frame) { return /^(step-end|steps\(1(, *(end|jump-end))?\))$/.test(frame.easing); });
  }
  function gcd(a, b) { return b < 1 ? a : gcd(b, a % b); }
  function keyframeStep(animation) {
    var duration = animation.effect.getComputedTiming().duration;
    return frames(animation).reduce(function (step, frame) { return gcd(step, Math.round(frame.computedOffset * duration)); }, 0);
  }
  function step() {
    var now = performance.now();
    lastStep = now;
    driven.forEach(function (entry) {
      // Just past the nearest keyframe: timers are not exact.
      entry.animation.currentTime = Math.round((now - entry.origin) / stepMs) * stepMs + 1;
    });
  }
  function release() {
    var now = performance.now();
    driven.forEach(function (entry) {
      entry.animation.currentTime = now - entry.origin;
      entry.animation.play();
    });
    driven = [];
  }
  function schedule() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (beatMs === 0) return;
    var delay = beatMs;
    if (driven.length > 0) {
      var since = performance.now() - driven[0].origin;
      delay = (Math.floor(since / stepMs) + 1) * stepMs - since - LEAD_MS;
      // The keyframe just ahead was asked for already.
      if (delay < stepMs / 2) delay += stepMs;
    }
    timer = setTimeout(onBeat, delay);
  }
  function setBeat(ms) {
    if (ms === beatMs && (timer !== null || ms === 0)) return;
    beatMs = ms;
    schedule();
  }
  function onBeat() {
    timer = null;
    if (!checkMovement()) return;
    post('beat');
    // Should the resize not come (the view too small to shorten), the
    // animations still go on.
    if (driven.length > 0 && performance.now() - lastStep > 2 * stepMs) step();
  }
  function checkMovement() {
    var all = typeof document.getAnimations === 'function' ? document.getAnimations() : [];
    driven = driven.filter(function (entry) { return all.indexOf(entry.animation) >= 0; });
    var running = all.filter(function (animation) { return animation.playState === 'running'; });
    var held = running.filter(holds);
    if (held.some(moves) || driven.some(function (entry) { return moves(entry.animation); })) {
      var now = performance.now();
      held.forEach(function (animation) {
        driven.push({ animation: animation, origin: now - animation.currentTime });
        animation.pause();
        lastStep = now;
      });
      stepMs = Math.max(SHORTEST_STEP_MS, driven.reduce(function (s, entry) { return gcd(s, keyframeStep(entry.animation)); }, 0));
    } else {
      release();
    }
    var freeMoving = running.some(function (animation) { return moves(animation) && held.indexOf(animation) < 0; });
    setBeat(driven.length > 0 ? stepMs : freeMoving ? FREE_BEAT_MS : 0);
    return beatMs > 0;
  }
  function changed() {
    if (waiting) return;
    waiting = true;
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        waiting = false;
        checkMovement();
        post();
      });
    });
  }
  // A box drawn through a CSS filter (the clock dimmed for the night) is
  // painted whole again when anything inside it changes, its soft edges
  // over what they left there, so they brighten with every change.
  function insideFilter(record) {
    for (var node = record.target; node && node.nodeType !== Node.DOCUMENT_NODE; node = node.parentNode) {
      if (node.nodeType === Node.ELEMENT_NODE && getComputedStyle(node).filter !== 'none') return true;
    }
    return false;
  }
  function watch() {
    new MutationObserver(changed).observe(document.documentElement,
      { attributes: true, attributeFilter: ['class', 'style', 'hidden'], subtree: true });
    // Text changes only by the minute (the digits, the status line): where
    // it lies in a filtered box, it costs a fresh store too.
    new MutationObserver(function (records) {
      if (records.some(insideFilter)) changed();
    }).observe(document.documentElement, { characterData: true, childList: true, subtree: true });
    // A transition's last frame is painted over its earlier ones: where
    // it darkens or fades a pixel that is not opaque, some of the
    // earlier frames stay.
    document.addEventListener('transitionend', changed);
    window.addEventListener('resize', function () { if (driven.length > 0) step(); });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch, { once: true });
  else watch();
})();
