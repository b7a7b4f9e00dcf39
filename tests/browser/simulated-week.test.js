'use strict';
// The simulated week of tests/support/week-scenario.js in headless Chromium:
// the page served under the app's content policy, the zone set per browser
// context, time under Playwright's clock.
const os = require('node:os');
const test = require('node:test');
const { FONT_HOSTS, useServerAndBrowser, collectErrors } = require('./support/chromium.js');
const scenario = require('../support/week-scenario');

const shared = useServerAndBrowser(test);

async function runWeek(week) {
  const context = await shared.browser.newContext({ timezoneId: week.zone, viewport: { width: 700, height: 650 } });
  try {
    await context.route(FONT_HOSTS, (route) => route.abort());
    await context.addInitScript(scenario.fakeShell);
    await context.addInitScript((alarms) => {
      localStorage.setItem('wecker-app-wecker-app-alarms', alarms);
    }, JSON.stringify(scenario.ALARMS));
    const page = await context.newPage();
    const errors = collectErrors(page);

    const { start, steps } = scenario.timeline(week);
    // Installed a minute early: real time flows until the pause.
    await page.clock.install({ time: start - 60 * 1000 });
    await page.clock.pauseAt(start);
    await page.goto(shared.server.url);
    await page.evaluate(scenario.instrumentPage, { responses: scenario.RESPONSES, reactionMs: scenario.REACTION_MS });
    let now = start;
    for (const step of steps) {
      if (step.stall !== undefined) {
        now += step.stall;
        await page.clock.setSystemTime(now);
      } else {
        await page.clock.runFor(step.runTo - now);
        now = step.runTo;
      }
    }
    const result = await page.evaluate(() => ({
      rings: window.__week.rings, lines: window.__week.lines, calls: window.__calls,
    }));
    return { ...result, errors };
  } finally {
    await context.close();
  }
}

// A week a core, two at the least, each in its own context and renderer.
test('a simulated week of alarms', { concurrency: Math.max(2, os.availableParallelism()) }, async (t) => {
  await Promise.all(scenario.WEEKS.map((week) =>
    t.test(`in ${week.zone} around the ${week.season} change`, async () => {
      scenario.checkWeek(week, await runWeek(week));
    })));
});
