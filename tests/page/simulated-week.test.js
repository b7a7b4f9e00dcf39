'use strict';
// A simulated week of the page's alarm engine in jsdom, in Europe/Berlin and
// America/New_York across both daylight-saving changes of 2026, with stalls
// (tests/support/week-scenario.js). One child process per week, since the
// zone must be set in TZ before Node starts.
const test = require('node:test');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { promisify } = require('node:util');
const scenario = require('../support/week-scenario');

const CHILD = path.join(__dirname, 'support', 'week-child.js');

// A child a core, two at the least: each is busy for a while on its own.
test('a simulated week of alarms', { concurrency: Math.max(2, os.availableParallelism()) }, async (t) => {
  await Promise.all(scenario.WEEKS.map((week, index) =>
    t.test(`in ${week.zone} around the ${week.season} change`, async () => {
      const { stdout } = await promisify(execFile)(process.execPath, [CHILD, String(index)], {
        env: { ...process.env, TZ: week.zone },
        maxBuffer: 64 * 1024 * 1024,
      });
      scenario.checkWeek(week, JSON.parse(stdout));
    })));
});
