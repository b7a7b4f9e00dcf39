'use strict';
// Messages to the user are shown in the page and never hold its script
// thread: the clock ticks, alarms ring and tones play while one is open.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openApp, alarmRecord, monday } = require('./support/app-page');
const { createFakeShell, rejectWith } = require('./support/fake-shell');

const MINUTE = 60 * 1000;
const ALL_DAYS = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];

function faceText(page) {
  return ['hour1', 'hour2', 'min1', 'min2'].map(page.text).join('');
}

// Ways a message comes up; each leaves it open.
const openers = [
  {
    name: 'the editor saved without a day',
    text: 'Please select at least one day.',
    shell: () => undefined,
    open(page) {
      page.click('add-alarm-btn');
      for (const box of page.document.querySelectorAll('input[name="days"]')) box.checked = false;
      page.click('save-alarm');
    },
  },
  {
    name: 'a failed helper install',
    text: 'Error: Installation fehlgeschlagen: systemctl: Failed to connect to bus',
    shell: () => createFakeShell({
      answers: { install_wake_helper: rejectWith('Installation fehlgeschlagen: systemctl: Failed to connect to bus') },
    }),
    open(page) {
      page.click('settings-btn');
      page.click('install-helper-btn');
    },
  },
  {
    name: 'the helper button without the application',
    text: /^The native interface is not available\. .*application/,
    shell: () => undefined,
    open(page) {
      page.click('settings-btn');
      page.click('install-helper-btn');
    },
  },
];

test('while a message is open the clock goes on and a due alarm rings with its tone', async (t) => {
  for (const opener of openers) {
    await t.test(opener.name, async () => {
      const page = await openApp({
        now: monday(6, 59, 20),
        shell: opener.shell(),
        alarms: [alarmRecord({ time: '07:00', label: 'Work', days: ALL_DAYS, sound: 'harp' })],
      });
      try {
        await page.flush();
        opener.open(page);
        await page.flush();
        if (opener.text instanceof RegExp) assert.match(page.message(), opener.text);
        else assert.equal(page.message(), opener.text);
        assert.deepEqual(page.alerts, [], 'no blocking alert()');

        page.clock.tick(MINUTE);
        await page.flush();
        assert.equal(faceText(page), '0700', 'the face moved on');
        assert.ok(page.ringing(), 'the alarm rings while the message is open');
        assert.equal(page.text('alarm-display-label'), 'Work');
        assert.deepEqual(page.tones.map((tone) => tone.sound), ['harp']);
        assert.ok(page.playing());
        assert.notEqual(page.message(), null, 'the message stays for the user to read');

        // Escape stops the ringing first; the next one closes the message.
        page.key('Escape');
        assert.ok(!page.ringing());
        assert.notEqual(page.message(), null);
        page.key('Escape');
        assert.equal(page.message(), null);
      } finally {
        page.close();
      }
    });
  }
});

test('OK closes the message and leaves the panel and the editor as they were', async (t) => {
  await t.test('over the editor', async () => {
    const page = await openApp({ alarms: [] });
    try {
      page.click('settings-btn');
      page.click('add-alarm-btn');
      page.byId('alarm-label').value = 'Kept';
      for (const box of page.document.querySelectorAll('input[name="days"]')) box.checked = false;
      page.click('save-alarm');
      assert.equal(page.message(), 'Please select at least one day.');
      page.click('message-ok');
      assert.equal(page.message(), null);
      assert.ok(!page.hasClass('alarm-modal', 'hidden'), 'the editor stays open');
      assert.equal(page.byId('alarm-label').value, 'Kept');
      assert.deepEqual(page.storedAlarms(), []);
    } finally {
      page.close();
    }
  });

  await t.test('over the panel', async () => {
    const shell = createFakeShell({ answers: { install_wake_helper: rejectWith('denied') } });
    const page = await openApp({ shell, alarms: [] });
    try {
      await page.flush();
      page.click('settings-btn');
      page.click('install-helper-btn');
      await page.flush();
      assert.equal(page.message(), 'Error: denied');
      page.click('message-ok');
      assert.equal(page.message(), null);
      assert.ok(page.document.querySelector('.settings-panel').classList.contains('visible'),
        'a click on the message does not count as a click outside the panel');
    } finally {
      page.close();
    }
  });
});

test('a message shows the host\'s text as plain text, and a newer one replaces it', async () => {
  const markup = '<img src=x onerror="window.__ran=1">Fehler & <b>mehr</b>';
  const shell = createFakeShell({ answers: { install_wake_helper: rejectWith(markup) } });
  const page = await openApp({ shell, alarms: [] });
  try {
    await page.flush();
    page.click('install-helper-btn');
    await page.flush();
    assert.equal(page.message(), `Error: ${markup}`);
    assert.equal(page.byId('message-text').children.length, 0, 'no markup was built');
    assert.equal(page.window.__ran, undefined);

    shell.answer('install_wake_helper', rejectWith('second'));
    page.click('install-helper-btn');
    await page.flush();
    assert.equal(page.message(), 'Error: second');
    assert.equal(page.document.querySelectorAll('.message-dialog').length, 1);
  } finally {
    page.close();
  }
});
