'use strict';
// A time typed as four digits into the editor of the real app: WebKitGTK's
// time field keeps every digit in the hour by itself (0630 became 23:00).
const test = require('node:test');
const assert = require('node:assert/strict');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { placesOf, PAGE_STATES } = require('./support/layout');
const { openSession } = require('./support/person');

test('four digits typed into the time field are kept as that time', async (t) => {
  const place = await placesOf([
    [null, ['#settings-btn']],
    [PAGE_STATES.panelOpen, ['#add-alarm-btn']],
    [PAGE_STATES.editorOpen, ['#alarm-time', '#save-alarm']],
  ]);

  const s = await openSession('solvane-time-typing-');
  t.after(() => s.stop());
  await s.startAndDraw();
  await s.click(place['#settings-btn']);
  const kept = () => JSON.parse(storage.readItems(storage.databaseFile(s.home))[storage.ALARMS_ITEM] || '[]')
    .map((alarm) => alarm.time).sort();
  const typed = ['0630', '2145'];
  for (const [i, digits] of typed.entries()) {
    await s.click(place['#add-alarm-btn']);
    await s.click(place['#alarm-time']);
    await s.keys('Left', 'Left', 'Left');
    await s.type(digits);
    s.shot(`time-typed-${digits}`);
    await s.click(place['#save-alarm']);
    await app.waitFor(() => kept().length === i + 1, `the alarm typed as ${digits} to be kept`, 15000);
  }
  assert.deepEqual(kept(), ['06:30', '21:45']);
});
