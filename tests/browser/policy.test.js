'use strict';
// The content policy the app sends, enforced by a real engine: scripts only
// from the page's own files, inline styles allowed, images inline as data:.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage, PAGE_DIR } = require('./support/serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('./support/chromium.js');

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

// A second origin: the same machine on another port counts as outside.
function serveOutside() {
  const server = http.createServer((req, res) => {
    if (req.url.endsWith('.js')) {
      res.writeHead(200, { 'Content-Type': 'text/javascript' }).end('window.__outsideRan = true;');
    } else {
      res.writeHead(200, { 'Content-Type': 'image/png' }).end(Buffer.from(PIXEL.split(',')[1], 'base64'));
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

let browser;
let outside;

test.before(async () => {
  outside = await serveOutside();
  browser = await chromium.launch(CHROMIUM);  // a fresh temporary profile
});
test.after(async () => {
  await browser?.close();
  await outside?.close();
});

test('inline scripts and handlers do not run; inline styles, data: images and the page\'s own scripts do', async () => {
  // The entry document with probes written into it, served under the app's policy.
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8').replace('<body>', `<body>
    <script>window.__inlineRan = true;</script>
    <img id="handler-probe" src="${PIXEL}" onload="window.__handlerRan = true">
    <div id="style-probe" style="width: 123px; height: 7px; position: absolute"></div>
    <img id="data-probe" src="${PIXEL}">
    <script src="${outside.url}outside.js"></script>
    <img id="outside-probe" src="${outside.url}image.png">`);
  const server = await servePage({ overrides: { 'index.html': html } });
  const page = await browser.newPage();
  const violations = [];
  page.on('console', (message) => { if (message.type() === 'error') violations.push(message.text()); });
  await page.route(FONT_HOSTS, (route) => route.abort());
  try {
    const response = await page.goto(server.url, { waitUntil: 'load' });
    assert.equal(response.headers()['content-security-policy'], server.policy);

    const seen = await page.evaluate(() => ({
      inline: window.__inlineRan === true,
      handler: window.__handlerRan === true,
      outsideScript: window.__outsideRan === true,
      styleWidth: document.getElementById('style-probe').getBoundingClientRect().width,
      dataImage: document.getElementById('data-probe').naturalWidth,
      outsideImage: document.getElementById('outside-probe').naturalWidth,
      ownScripts: typeof Storage.get === 'function' && typeof AlarmManager.getAlarms === 'function' &&
        typeof AudioPlayer.playAlarm === 'function' && typeof updateClock === 'function',
    }));
    assert.deepEqual(seen, {
      inline: false, handler: false, outsideScript: false, styleWidth: 123, dataImage: 1, outsideImage: 0, ownScripts: true,
    });
    assert.ok(violations.some((text) => /Content Security Policy/.test(text)), 'the engine reports what it blocked');
  } finally {
    await page.close();
    await server.close();
  }
});

test('a script added at run time without a source, or an event handler set as an attribute, is refused', async () => {
  const server = await servePage();
  const page = await browser.newPage();
  await page.route(FONT_HOSTS, (route) => route.abort());
  try {
    await page.goto(server.url, { waitUntil: 'load' });
    const seen = await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.__addedRan = true;';
      document.body.appendChild(script);
      const button = document.createElement('button');
      button.setAttribute('onclick', 'window.__clickRan = true');
      document.body.appendChild(button);
      button.click();
      return { added: window.__addedRan === true, click: window.__clickRan === true };
    });
    assert.deepEqual(seen, { added: false, click: false });
  } finally {
    await page.close();
    await server.close();
  }
});
