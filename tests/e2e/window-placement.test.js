'use strict';
// The window opens centred on its screen and fits a screen smaller than
// itself (or a large scale).
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');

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
      } finally {
        await x11.stopProcess(run.child);
        home.remove();
      }
    } finally {
      await xvfb.stop();
    }
  }
});
