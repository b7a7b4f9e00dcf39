'use strict';
// How the browser tests start Debian's Chromium: headless, without any of its
// background traffic (this machine has no network), on the system binary.
const CHROMIUM = {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    // Alarms ring without a click, as they do in the app.
    '--autoplay-policy=no-user-gesture-required',
  ],
};

// The web-font hosts are out of reach here: refuse them at once, so pages
// settle on their fallback faces without waiting for a timeout.
const FONT_HOSTS = /^https:\/\/fonts\.(googleapis|gstatic)\.com\//;

module.exports = { CHROMIUM, FONT_HOSTS };

// The page server and one browser for a test file: started before its tests,
// stopped after them. The returned record is filled in by then.
function useServerAndBrowser(test) {
  const { chromium } = require('playwright-core');
  const { servePage } = require('./serve-page.js');
  const shared = { server: null, browser: null };
  test.before(async () => {
    shared.server = await servePage();
    shared.browser = await chromium.launch(CHROMIUM);
  });
  test.after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.server) await shared.server.close();
  });
  return shared;
}

// Everything the page reports as going wrong: uncaught exceptions and
// console errors, except the refused web-font requests.
function collectErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
      errors.push(message.text());
    }
  });
  return errors;
}

module.exports.useServerAndBrowser = useServerAndBrowser;
module.exports.collectErrors = collectErrors;
