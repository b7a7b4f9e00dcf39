'use strict';
// The machine's zone changes while the page runs (travel, a settings change):
// the wake schedule names the next alarm in the new zone within a minute.
// The page in headless Chromium, the zone moved by Chromium's own override,
// the expected wake text worked out through Intl.
const test = require('node:test');
const assert = require('node:assert/strict');
const { FONT_HOSTS, useServerAndBrowser, collectErrors } = require('./support/chromium.js');
const scenario = require('../support/week-scenario');

const shared = useServerAndBrowser(test);
const MINUTE = 60 * 1000;
const ALARM = {
  id: 'alarm-1772000000000-zone', time: '07:00', label: 'Work', enabled: true, repeatType: 'recurring',
  days: ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'], sound: 'gentle-rise',
  volume: { start: 0.1, end: 1, duration: 30 }, fadeEnabled: true, snooze: { enabled: true, duration: 5 },
  createdAt: '2026-01-01T08:00:00.000Z',
};

const CASES = [
  { from: 'America/New_York', to: 'Australia/Lord_Howe', wall: [3, 0] },
  { from: 'America/St_Johns', to: 'America/Santiago', wall: [8, 10] },
];

for (const c of CASES) {
  test(`${c.from} to ${c.to}`, async () => {
    const context = await shared.browser.newContext();
    try {
      await context.route(FONT_HOSTS, (route) => route.abort());
      await context.addInitScript(scenario.fakeShell);
      await context.addInitScript((alarms) => {
        localStorage.setItem('wecker-app-wecker-app-alarms', alarms);
      }, JSON.stringify([ALARM]));
      const page = await context.newPage();
      const errors = collectErrors(page);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setTimezoneOverride', { timezoneId: c.from });
      const start = scenario.zonedMoment(c.from, 2026, 5, 6, c.wall[0], c.wall[1]);
      await page.clock.install({ time: start - MINUTE });
      await page.clock.pauseAt(start);
      await page.goto(shared.server.url);
      await page.clock.runFor(2000);
      const sent = () => page.evaluate(() => window.__calls.filter((call) => call.name === 'update_wake_schedule')
        .map((call) => call.args.nextWake));
      const before = scenario.wallText(c.from, scenario.momentAfter(c.from, ALARM, start));
      assert.equal((await sent()).at(-1), before);

      // An override in effect must be lifted before another is set.
      await cdp.send('Emulation.setTimezoneOverride', { timezoneId: '' });
      await cdp.send('Emulation.setTimezoneOverride', { timezoneId: c.to });
      await page.clock.runFor(MINUTE);
      const now = start + 2000 + MINUTE;
      const after = scenario.wallText(c.to, scenario.momentAfter(c.to, ALARM, now - (now % MINUTE)));
      assert.notEqual(after, before, 'the case moves the next wake');
      assert.equal((await sent()).at(-1), after);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}
