'use strict';
// The window opens centred on its screen and fits a screen smaller than
// itself (or a large scale), and on such a screen the editor's Save button
// can still be reached and pressed.
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { placesOf, PAGE_STATES } = require('./support/layout');
const { artifactsDir } = require('../support/artifacts.js');

const shots = artifactsDir('screenshots');

// Where the settings button, Add Alarm, the editor and its Save button (the
// editor scrolled to its end) are in a page of `viewport` CSS pixels.
function editorPlaces(viewport) {
  return placesOf([
    [null, ['#settings-btn']],
    [PAGE_STATES.panelOpen, ['#add-alarm-btn']],
    [() => {
      document.querySelector('.settings-panel').classList.add('visible');
      document.getElementById('add-alarm-btn').click();
      const editor = document.querySelector('.alarm-edit-modal');
      editor.scrollTop = editor.scrollHeight;
    }, ['.alarm-edit-modal', '#save-alarm']],
  ], viewport);
}

test('the window opens centred on its screen and fits one smaller than itself', async () => {
  const cases = [
    { screen: '1280x1024', scale: 1, size: [700, 650] },
    { screen: '1024x600', scale: 1, size: [700, 600] },
    { screen: '1920x1080', scale: 2, size: [1400, 1080] },
  ];
  for (const c of cases) {
    const xvfb = await x11.startXvfb(['-screen', '0', `${c.screen}x24`]);
    try {
      const home = app.makeHome('solvane-fit-');
      const run = app.launch(app.binary('solvane'), { display: xvfb.display, home, extraEnv: { GDK_SCALE: String(c.scale) } });
      try {
        const windowId = await app.waitFor(() => x11.findWindows(xvfb.display, run.child.pid, '^Solvane$')[0], 'the window');
        const [sw, sh] = c.screen.split('x').map(Number);
        const g = await app.waitFor(() => {
          const now = x11.geometry(xvfb.display, windowId);
          return now.width === c.size[0] && now.height === c.size[1] ? now : null;
        }, `${c.screen} at scale ${c.scale}: a window of ${c.size.join(' x ')}`);
        assert.ok(Math.abs(g.x - (sw - g.width) / 2) <= c.scale, `${c.screen}: centred across (${g.x})`);
        assert.ok(Math.abs(g.y - (sh - g.height) / 2) <= c.scale, `${c.screen}: centred down (${g.y})`);
        if (c.size[1] / c.scale < 650) await saveReachable(xvfb.display, windowId, home, c);
      } finally {
        await x11.stopProcess(run.child);
        home.remove();
      }
    } finally {
      await xvfb.stop();
    }
  }
});

// A window shorter than the page was laid out for: the person opens the
// editor, scrolls it to its end and presses Save, which keeps a new alarm.
async function saveReachable(display, windowId, home, c) {
  const viewport = { width: c.size[0] / c.scale, height: c.size[1] / c.scale };
  const place = await editorPlaces(viewport);
  const save = place['#save-alarm'];
  assert.ok(save.y >= 0 && save.y + save.height <= viewport.height,
    `${c.screen}: Save inside the ${viewport.width} x ${viewport.height} page once the editor is scrolled`);
  await x11.waitUntilPainted(display, () => x11.geometry(display, windowId), home.dir, 'the clock to be drawn', 15000);
  await app.sleep(1500);
  const g = x11.geometry(display, windowId);
  const at = (box) => [g.x + Math.round(box.cx * c.scale), g.y + Math.round(box.cy * c.scale)];
  const click = async (box) => {
    x11.xdotool(display, 'mousemove', ...at(box), 'click', '1');
    await app.sleep(800);
  };
  await click(place['#settings-btn']);
  await click(place['#add-alarm-btn']);
  x11.xdotool(display, 'mousemove', ...at(place['.alarm-edit-modal']));
  for (let i = 0; i < 20; i++) x11.xdotool(display, 'click', '5');
  await app.sleep(800);
  x11.screenshot(display, g, path.join(shots, `editor-${c.screen}-scale-${c.scale}.png`));
  await click(save);
  const stored = await app.waitFor(() => {
    const text = storage.readItems(storage.databaseFile(home))[storage.ALARMS_ITEM];
    return text && JSON.parse(text).length > 0 ? JSON.parse(text) : null;
  }, `${c.screen} at scale ${c.scale}: the alarm kept by Save`, 15000);
  assert.equal(stored.length, 1);
}
