'use strict';
// Loads the real page files into jsdom with a controlled clock, so the page's
// scripts run as they do in the web view: classic scripts sharing one global
// scope, in the document's order, with `init` on DOMContentLoaded.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { JSDOM, VirtualConsole } = require('jsdom');
const FakeTimers = require('@sinonjs/fake-timers');
const { PAGE_DIR, pageScripts, indexWithoutScripts } = require('../../support/page-files');

/**
 * @param {object} [options]
 * @param {number|Date} [options.now] start time of the fake clock (local time)
 * @param {string[]} [options.scripts] page scripts to run, in order
 * @param {Object<string,string>} [options.storage] local-storage items to seed
 * @param {object} [options.shell] value for window.__SHELL__ (absent when undefined)
 * @param {function} [options.beforeScripts] called with the window before the scripts run
 * @param {boolean} [options.ready] dispatch DOMContentLoaded after the scripts (default true)
 */
async function loadPage(options = {}) {
  const logs = [];
  const virtualConsole = new VirtualConsole();
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    virtualConsole.on(level, (...args) => logs.push({ level, args }));
  }
  virtualConsole.on('jsdomError', (error) => logs.push({ level: 'jsdomError', args: [error] }));

  const dom = new JSDOM(indexWithoutScripts(), {
    url: 'http://localhost/index.html',
    runScripts: 'outside-only',
    pretendToBeVisual: true,
    virtualConsole,
  });
  const { window } = dom;
  if (window.document.readyState !== 'complete') {
    await new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
  }

  const clock = FakeTimers.withGlobal(window).install({
    now: options.now ?? new Date(2026, 2, 9, 6, 0, 0),
    toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'],
  });

  for (const [name, value] of Object.entries(options.storage ?? {})) {
    window.localStorage.setItem(name, value);
  }
  const alerts = [];
  window.alert = (message) => alerts.push(String(message));
  if (options.shell !== undefined) window.__SHELL__ = options.shell;
  if (options.beforeScripts) options.beforeScripts(window);

  const context = dom.getInternalVMContext();
  for (const name of options.scripts ?? pageScripts()) {
    const source = fs.readFileSync(path.join(PAGE_DIR, name), 'utf8');
    new vm.Script(source, { filename: path.join(PAGE_DIR, name) }).runInContext(context);
  }
  if (options.ready ?? true) {
    window.document.dispatchEvent(new window.Event('DOMContentLoaded', { bubbles: true }));
  }

  return {
    dom,
    window,
    document: window.document,
    clock,
    logs,
    alerts,
    /** Evaluates an expression in the page's global scope (sees `let`/`const` globals). */
    evaluate(expression) {
      return new vm.Script(expression).runInContext(context);
    },
    /** Console messages whose first argument starts with `prefix`. */
    messages(prefix, level) {
      return logs.filter((entry) => (!level || entry.level === level) &&
        typeof entry.args[0] === 'string' && entry.args[0].startsWith(prefix));
    },
    close() {
      clock.uninstall();
      window.close();
    },
  };
}

module.exports = { loadPage, PAGE_DIR };
