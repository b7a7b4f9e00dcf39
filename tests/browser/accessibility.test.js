'use strict';
// What a screen reader is given, read from Chromium's own accessibility tree:
// the face as the day and time (its digits and segments hidden), a name for
// every control, and the ringing overlay as a focused alert dialog.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, collectErrors } = require('./support/chromium.js');

const shared = useServerAndBrowser(test);

// The accessibility node of every element the selectors name, by the
// elements' DOM nodes, from one full tree.
async function axNodes(page, cdp, selectors) {
  await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byBackend = new Map(nodes.filter((n) => n.backendDOMNodeId).map((n) => [n.backendDOMNodeId, n]));
  const found = {};
  for (const selector of selectors) {
    const handle = await page.$(selector);
    assert.ok(handle, selector);
    const { result } = await cdp.send('Runtime.evaluate', { expression: `document.querySelector(${JSON.stringify(selector)})` });
    const { node } = await cdp.send('DOM.describeNode', { objectId: result.objectId });
    const ax = byBackend.get(node.backendNodeId);
    // Names compared as heard: a label drawn in capitals is read the same.
    found[selector] = ax && !ax.ignored ? { role: ax.role.value, name: ax.name ? ax.name.value.toLowerCase() : '' } : null;
  }
  return { found, nodes };
}

// Named controls: selector, role, name.
const FACE = [
  ['#time-display', 'image', 'Monday, 07:29'],
  ['#time-format-btn', 'button', 'Toggle 12h/24h'],
  ['#settings-btn', 'button', 'Settings'],
  ['#quit-btn', 'button', 'Quit Solvane'],
];
const PANEL = [
  ['#add-alarm-btn', 'button', '+ Add Alarm'],
  ['.alarm-info', 'button', 'Edit alarm 06:30 Early, once, Monday Friday'],
  ['.alarm-toggle', 'switch', 'Alarm 06:30 Early'],
  ['#sleep-mode-toggle', 'switch', 'Sleep Mode'],
  ['#prevent-sleep-toggle', 'switch', 'Keep awake'],
  ['#install-helper-btn', 'button', 'Install Helper'],
];
const EDITOR = [
  ['.modal-content', 'dialog', 'Edit Alarm'],
  ['#close-modal', 'button', 'Close'],
  ['#alarm-time', 'InputTime', 'Alarm Time'],
  ['#alarm-label', 'textbox', 'Label'],
  ['.repeat-type-btn[data-type="once"]', 'button', 'Once'],
  ...['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']
    .map((day, i) => [`input[name="days"]:nth-of-type(1) >> nth=${i}`, 'checkbox', day]),
  ['#alarm-sound', 'combobox', 'Sound'],
  ['#preview-sound', 'button', 'Preview sound'],
  ['#volume-slider', 'slider', 'Volume Fade'],
  ['#fade-enabled', 'checkbox', 'Fade in'],
  ['#snooze-enabled', 'checkbox', 'Snooze'],
  ['#snooze-duration', 'spinbutton', 'Snooze length in minutes'],
  ['#delete-alarm', 'button', 'Delete'],
  ['#save-alarm', 'button', 'Save'],
];
const OVERLAY = [
  ['#alarm-notification', 'alertdialog', '⏰ ALARM!'],
  ['#snooze-btn', 'button', 'Snooze'],
  ['#dismiss-btn', 'button', 'Stop'],
];

test('the face, the panel, the editor and the ringing overlay as a screen reader gets them', async (t) => {
  const context = await shared.browser.newContext({ viewport: { width: 700, height: 650 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = collectErrors(page);
  await page.clock.install({ time: new Date(2026, 2, 9, 7, 29, 10) });
  await page.goto(shared.server.url);
  await page.evaluate(() => {
    localStorage.clear();
    AlarmManager.addAlarm({ time: '06:30', label: 'Early', days: ['mo', 'fr'], repeatType: 'once' });
  });
  await page.reload();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Accessibility.enable');

  // Day boxes are found by position: the table's selectors are CSS, so the
  // n-th one is picked in the page.
  const expectNamed = async (table) => {
    const selectors = [];
    for (const [selector] of table) {
      const nth = / >> nth=(\d)$/.exec(selector);
      if (!nth) { selectors.push(selector); continue; }
      const id = `day-probe-${nth[1]}`;
      await page.evaluate(([n, probe]) => {
        document.querySelectorAll('input[name="days"]')[n].setAttribute('data-probe', probe);
      }, [Number(nth[1]), id]);
      selectors.push(`[data-probe="${id}"]`);
    }
    const { found, nodes } = await axNodes(page, cdp, selectors);
    table.forEach(([selector, role, name], i) => {
      assert.deepEqual(found[selectors[i]], { role, name: name.toLowerCase() }, selector);
    });
    return nodes;
  };

  await t.test('face', async () => {
    const nodes = await expectNamed(FACE);
    // No digit, segment or weekday abbreviation of the face is read on its own.
    const texts = nodes.filter((n) => !n.ignored && n.role && n.role.value === 'StaticText').map((n) => n.name.value);
    for (const text of texts) assert.doesNotMatch(text, /^(\d|SUN|MON|TUE|WED|THU|FRI|SAT|AM|PM)$/, text);
    await page.click('#time-format-btn');
    const { found } = await axNodes(page, cdp, ['#time-display']);
    assert.deepEqual(found['#time-display'], { role: 'image', name: 'monday, 7:29 am' });
  });
  await t.test('panel', async () => {
    await page.click('#settings-btn');
    await expectNamed(PANEL);
  });
  await t.test('editor', async () => {
    await page.click('.alarm-info');
    await expectNamed(EDITOR);
  });
  await t.test('ringing overlay: an alert dialog that holds the focus', async () => {
    await page.evaluate(() => Ringing.ring(AlarmManager.getAlarms()[0], null));
    await expectNamed(OVERLAY);
    const { nodes } = await axNodes(page, cdp, []);
    const dialog = nodes.find((n) => n.role && n.role.value === 'alertdialog');
    const property = (name) => (dialog.properties || []).find((p) => p.name === name);
    assert.equal(property('focused') && property('focused').value.value, true);
    assert.equal(property('modal') && property('modal').value.value, true);
    assert.equal(dialog.description && dialog.description.value, '06:30 Early');
  });
  assert.deepEqual(errors, []);
});
