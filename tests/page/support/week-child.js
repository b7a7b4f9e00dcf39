'use strict';
// Runs the shared week (tests/support/week-scenario.js) on the page in jsdom
// and prints what the page did as JSON. Started as a child process with TZ
// set to the week's zone, because V8 reads the zone once, at start-up.
//   TZ=Europe/Berlin node week-child.js <week index>
const { loadPage } = require('./load-page');
const { installFakeAudio } = require('./fake-audio');
const scenario = require('../../support/week-scenario');

async function main() {
  const week = scenario.WEEKS[Number(process.argv[2])];
  if (process.env.TZ !== week.zone) throw new Error(`TZ must be ${week.zone}`);
  const { start, steps } = scenario.timeline(week);
  const page = await loadPage({
    now: start,
    storage: { 'wecker-app-wecker-app-alarms': JSON.stringify(scenario.ALARMS) },
    beforeScripts(window) {
      installFakeAudio(window);
      window.eval(`(${scenario.fakeShell})()`);
    },
  });
  page.evaluate(`(${scenario.instrumentPage})(${JSON.stringify({
    responses: scenario.RESPONSES, reactionMs: scenario.REACTION_MS,
  })})`);
  const { clock } = page;
  // A second at a time, letting the page's promises (host answers) settle
  // after each tick, as they would between a browser's timer tasks.
  const settle = async () => {
    for (let i = 0; i < 10; i++) await null;
  };
  for (const step of steps) {
    if (step.stall !== undefined) {
      clock.setSystemTime(clock.now + step.stall);
      continue;
    }
    while (clock.now < step.runTo) {
      clock.tick(Math.min(1000, step.runTo - clock.now));
      await settle();
    }
  }
  const record = page.window.__week;
  const errors = page.logs.filter((l) => l.level === 'error' || l.level === 'jsdomError')
    .map((l) => l.args.map(String).join(' '));
  process.stdout.write(JSON.stringify({
    rings: record.rings, lines: record.lines, calls: page.window.__calls, errors,
  }));
  page.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
