// Tells the host when what the page shows may have changed its outline, so
// that it takes the window's shape afresh from a picture (input_shape.cpp):
// a class, inline style or hidden flag changed, a transition or animation
// ended, the fonts came. Text changes (the clock's digits) and running
// animations (the colon, the ringing clock's shake) send nothing; the page
// writes a class or style only when its value changes, so this is rare.
// Resizes are left out: the window's size is fixed once it is placed, and the
// fresh-paint beat resizes the view by a pixel many times a second while an
// alarm shakes.
(function () {
  'use strict';
  var timer = null;
  function tell() {
    timer = null;
    window.webkit.messageHandlers.__shell_shape.postMessage('');
  }
  // Soon, not at once: one picture after a burst of changes, and soon enough
  // that a panel that has just opened takes clicks almost at once.
  function soon() { if (timer === null) timer = setTimeout(tell, 30); }
  document.addEventListener('DOMContentLoaded', function () {
    new MutationObserver(soon).observe(document.documentElement,
      { attributes: true, subtree: true, attributeFilter: ['class', 'style', 'hidden'] });
    ['transitionend', 'animationend', 'animationcancel'].forEach(function (name) {
      document.addEventListener(name, soon, true);
    });
    if (document.fonts) document.fonts.ready.then(soon);
    soon();
  });
  window.addEventListener('load', soon);
})();
