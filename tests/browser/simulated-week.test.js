'use strict';
// The simulated week of tests/support/week-scenario.js in headless Chromium:
// the page served under the app's content policy, the zone set per browser
// context, time under Playwright's clock.
const test = require('node:test');
const { chromium } = require('playwright-core');
const { servePage } = require('./support/serve-page.js');
const { CHROMIUM, FONT_HOSTS } = require('./support/chromium.js');
const scenario = require('../support/week-scenario');

let server;
let browser;

test.before(async () => {
  server = await servePage();
  browser = await chromium.launch(CHROMIUM);
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function runWeek(week) {
  const context = await browser.newContext({ timezoneId: week.zone, viewport: { width: 700, height: 650 } });
  try {
    await context.route(FONT_HOSTS, (route) => route.abort());
    await context.addInitScript(scenario.fakeShell);
    await context.addInitScript((alarms) => {
      localStorage.setItem('wecker-app-wecker-app-alarms', alarms);
    }, JSON.stringify(scenario.ALARMS));
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error' && !message.text().startsWith('Failed to load resource')) {
        errors.push(message.text());
      }
    });

    const { start, steps } = scenario.timeline(week);
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start);
    await page.goto(server.url);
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

// Two weeks at a time, each in its own context and renderer.
test('a simulated week of alarms', { concurrency: 2 }, async (t) => {
  await Promise.all(scenario.WEEKS.map((week) =>
    t.test(`in ${week.zone} around the ${week.season} change`, async () => {
      scenario.checkWeek(week, await runWeek(week));
    })));
});
