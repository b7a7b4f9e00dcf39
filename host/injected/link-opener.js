// The external-link opener (link_opener.cpp), run in every page before its
// own scripts: a click on an http(s), mailto or tel link that asks for a new
// window becomes the shell's open-url operation. The request goes through
// the shell's permission check like any other operation; the clock's window
// does not grant it, so nothing opens.
(function () {
  'use strict';
  document.addEventListener('click', function (event) {
    var element = event.target;
    while (element && element !== document.body && element.tagName !== 'A') element = element.parentElement;
    if (!element || element.tagName !== 'A') return;
    var href = element.getAttribute('href') || '';
    if (href === '' || element.target !== '_blank' || !/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    event.preventDefault();
    if (window.__SHELL__ && window.__SHELL__.request) {
      window.__SHELL__.request('opener:open-url', { url: href }).catch(function (error) {
        console.warn('Link not opened:', error);
      });
    }
  }, true);
})();
