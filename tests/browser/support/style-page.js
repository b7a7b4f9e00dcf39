'use strict';
// Opens the page in headless Debian Chromium for look-only checks: the
// document is served without its scripts, so the state classes are set by
// the test itself and the checks do not depend on the app's behaviour.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage, indexWithoutScripts } = require('./serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('./chromium.js');

// The app's window: 700 x 650 CSS px.
const WINDOW = { width: 700, height: 650 };

async function openStylePage() {
  const server = await servePage({ overrides: { 'index.html': indexWithoutScripts() } });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-style-'));
  const context = await chromium.launchPersistentContext(profile, { ...CHROMIUM, viewport: WINDOW });
  await context.route(FONT_HOSTS, (route) => route.abort());
  const page = context.pages()[0] || (await context.newPage());
  await page.goto(server.url, { waitUntil: 'load' });
  await page.evaluate(() => document.fonts.ready);

  async function close() {
    await context.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return { page, context, server, close };
}

// Computed style of the first element matching `selector` (optionally of a
// pseudo-element), reduced to the named properties.
function computed(page, selector, props, pseudo = null) {
  return page.evaluate(({ selector, props, pseudo }) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`no element for ${selector}`);
    const cs = getComputedStyle(el, pseudo);
    return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]));
  }, { selector, props, pseudo });
}

function rect(page, selector) {
  return page.evaluate((selector) => {
    const el = document.querySelector(selector);
    if (!el) throw new Error(`no element for ${selector}`);
    const r = el.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
  }, selector);
}

// Each case: optional state set-up run in the page after a fresh load, the
// element, an optional pseudo-element and the expected computed values; a
// value given as a RegExp is matched, otherwise compared exactly.
async function checkCases(page, cases) {
  const assert = require('node:assert/strict');
  for (const c of cases) {
    await page.reload();
    if (c.setup) await page.evaluate(c.setup);
    // Check the state's end values, not a transition's first frame.
    await page.evaluate(() => {
      for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
    });
    const got = await computed(page, c.sel, Object.keys(c.expect), c.pseudo || null);
    for (const [prop, want] of Object.entries(c.expect)) {
      const label = `${c.name}: ${c.sel}${c.pseudo || ''} ${prop} = ${got[prop]}`;
      if (want instanceof RegExp) assert.match(got[prop], want, label);
      else assert.equal(got[prop], want, label);
    }
  }
}

const { artifactsDir } = require('../../support/artifacts.js');
const SCREENSHOT_DIR = artifactsDir('screenshots');

async function screenshot(page, name) {
  const file = path.join(SCREENSHOT_DIR, `${name}.png`);
  await page.screenshot({ path: file, animations: 'disabled', omitBackground: true });
  return file;
}

module.exports = { openStylePage, computed, checkCases, rect, screenshot, WINDOW };
