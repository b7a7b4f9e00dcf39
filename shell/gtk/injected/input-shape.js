// Tells the host when the boxes of what is shown may have moved, so that it
// takes the window's input shape afresh (input_shape.cpp).
(function () {
  'use strict';
  var timer = null;
  var last = '';
  function boxes() {
    var list = [];
    var all = document.body ? document.body.getElementsByTagName('*') : [];
    for (var i = 0; i < all.length; i++) {
      var r = all[i].getBoundingClientRect();
      if (r.width > 0 && r.height > 0) list.push(Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height));
    }
    return list.join(',');
  }
  function check() {
    timer = null;
    var now = boxes();
    if (now === last) return;
    last = now;
    window.webkit.messageHandlers.__shell_shape.postMessage('');
  }
  function soon() { if (timer === null) timer = setTimeout(check, 150); }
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
