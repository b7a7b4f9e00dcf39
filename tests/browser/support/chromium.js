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
