'use strict';
// Where a person would click: the page's own layout, read from the same page
// files in headless Chromium at the app window's size, in the state the real
// window is in (panel open, editor open, ...). Boxes are in page pixels,
// which are the window's pixels (the page fills the window from its corner).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { servePage } = require('../../browser/support/serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('../../browser/support/chromium.js');

const WINDOW = { width: 700, height: 650 };

// Opens the page once, in a viewport of the window's size unless another is
// given; `boxes(setup, selectors)` runs `setup` (a function run in the page,
// e.g. opening the editor) on a fresh load and answers
// { selector: { x, y, width, height, cx, cy } }.
async function openLayout(viewport = WINDOW) {
  const server = await servePage();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-layout-'));
  const context = await chromium.launchPersistentContext(profile, { ...CHROMIUM, viewport });
  await context.route(FONT_HOSTS, (route) => route.abort());
  const page = await context.newPage();

  async function boxes(setup, selectors, arg) {
    await page.goto(server.url);
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    if (setup) await page.evaluate(setup, arg);
    const found = await page.evaluate((list) => Object.fromEntries(list.map((sel) => {
      const element = document.querySelector(sel);
      if (!element) return [sel, null];
      const r = element.getBoundingClientRect();
      return [sel, { x: r.left, y: r.top, width: r.width, height: r.height }];
    })), selectors);
    for (const [sel, box] of Object.entries(found)) {
      if (!box) throw new Error(`no element ${sel} in the page`);
      box.cx = Math.round(box.x + box.width / 2);
      box.cy = Math.round(box.y + box.height / 2);
    }
    return found;
  }

  // Saves what Chromium draws in `clip` (page pixels) into `file`, the page
  // loaded with the local storage `items` ({ key: text }) and then `setup` run.
  async function render(items, setup, clip, file, arg) {
    await page.goto(server.url);
    await page.evaluate((entries) => {
      localStorage.clear();
      for (const [key, value] of entries) localStorage.setItem(key, value);
    }, Object.entries(items || {}));
    await page.reload();
    if (setup) await page.evaluate(setup, arg);
    await page.waitForTimeout(300);
    await page.screenshot({ path: file, clip: { x: Math.round(clip.x), y: Math.round(clip.y), width: Math.round(clip.width), height: Math.round(clip.height) } });
    return file;
  }

  async function close() {
    await context.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  return { boxes, render, close };
}

// The page states a person's clicks go through, each run in the page before
// its boxes are read. Each stands alone: it is sent to the page as text.
const PAGE_STATES = {
  panelOpen: () => document.querySelector('.settings-panel').classList.add('visible'),
  // The panel is taller than the space over the face: its lower sections are
  // reached scrolled to the bottom, here and in the app (by the wheel).
  panelAtBottom: () => {
    const panel = document.querySelector('.settings-panel');
    panel.classList.add('visible');
    panel.scrollTop = panel.scrollHeight;
  },
  editorOpen: () => {
    document.querySelector('.settings-panel').classList.add('visible');
    document.getElementById('add-alarm-btn').click();
  },
};

// The boxes of `steps`, [[state or null, selectors], ...], read in one
// layout of `viewport`: { selector: box }.
async function placesOf(steps, viewport) {
  const layout = await openLayout(viewport);
  const place = {};
  try {
    for (const [state, selectors] of steps) Object.assign(place, await layout.boxes(state, selectors));
  } finally {
    await layout.close();
  }
  return place;
}

module.exports = { openLayout, placesOf, PAGE_STATES, WINDOW };
