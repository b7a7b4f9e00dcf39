'use strict';
// A person installs and removes the wake helper through the real app's
// panel. The installation writes into the system's places (/usr/local/bin,
// /Library, /Users/Shared, /etc/systemd/system), so the file runs itself
// again inside a private root (support/private-root.sh in its own mount
// namespace), where those are empty folders of its own and the service
// manager is a stand-in that records its calls. As root the osascript
// stand-in runs the install script directly.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');

const INSIDE = process.env.SOLVANE_PRIVATE_ROOT === '1';

if (!INSIDE) {
  test('the wake helper through the panel, in a private root', { skip: process.getuid() !== 0 && 'needs root for a private mount namespace' }, () => {
    const done = spawnSync('unshare', ['--mount', '--propagation', 'private', path.join(__dirname, 'support', 'private-root.sh'),
      'env', '-u', 'NODE_TEST_CONTEXT', 'SOLVANE_PRIVATE_ROOT=1', process.execPath, '--test-reporter=tap', __filename],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 300000 });
    process.stdout.write(done.stdout);
    process.stderr.write(done.stderr);
    assert.equal(done.status, 0, 'the tests inside the private root passed');
    assert.match(done.stdout, /# pass [1-9]/);
    assert.match(done.stdout, /# fail 0/);
  });
} else {
  insidePrivateRoot();
}

function insidePrivateRoot() {
  const x11 = require('./support/x11');
  const app = require('./support/app');
  const { placesOf, PAGE_STATES } = require('./support/layout');
  const { openSession, pixelsDiffering, nextOccurrence } = require('./support/person');

  const LABEL = 'app.solvane.wakehelper';
  const FILES = ['/usr/local/bin/SolvaneWakeHelper', `/Library/LaunchDaemons/${LABEL}.plist`, `/etc/systemd/system/${LABEL}.service`];
  // Each account's app writes its own schedule, named by its user id.
  const SCHEDULE = `/Users/Shared/Solvane/schedules/${process.getuid()}.json`;
  const CALLS = '/fake-systemctl/calls';

  let s; let place = {};
  const exists = (file) => fs.existsSync(file);
  const pad = (n) => String(n).padStart(2, '0');
  const localText = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:00`;

  test.before(async () => {
    for (const file of [...FILES, SCHEDULE]) assert.ok(!exists(file), `${file} is not there before`);
    s = await openSession('solvane-helper-', { extraEnv: { PATH: `/fake-systemctl:${process.env.PATH}` } });
    place = await placesOf([
      [null, ['#settings-btn', '.title-bar']],
      [PAGE_STATES.panelOpen, ['#add-alarm-btn', '.settings-panel']],
      [PAGE_STATES.editorOpen, ['#save-alarm']],
      [PAGE_STATES.panelAtBottom, ['#install-helper-btn', '.wake-helper-status']],
    ]);
    await s.startAndDraw();
  });

  test.after(async () => {
    if (s) await s.stop();
  });

  const toBottom = () => s.wheel(place['.settings-panel'], 5, 15);
  const statusArea = (name) => {
    x11.xdotool(s.display(), 'mousemove', ...s.at(place['.title-bar']));
    return s.crop(name, place['.wake-helper-status']);
  };

  test('7. install through the panel: files, status, schedule, and the installed daemon sets the wake alarm; uninstall removes them', async () => {
    // An alarm as the editor offers it (07:00, Monday to Friday, recurring).
    await s.click(place['#settings-btn']);
    await s.click(place['#add-alarm-btn']);
    await s.click(place['#save-alarm']);
    await toBottom();
    const before = statusArea('helper-before');

    await s.click(place['#install-helper-btn']);
    await app.waitFor(() => FILES.every(exists), 'the helper\'s files', 30000);
    assert.equal(fs.statSync(FILES[0]).mode & 0o777, 0o755);
    assert.deepEqual(fs.readFileSync(FILES[0]), fs.readFileSync(app.binary('helpers/SolvaneWakeHelper')));
    const schedule = await app.waitFor(() => exists(SCHEDULE) && JSON.parse(fs.readFileSync(SCHEDULE, 'utf8')), 'the schedule', 30000);
    assert.equal(fs.statSync(SCHEDULE).mode & 0o7777, 0o600);
    assert.equal(fs.statSync('/Users/Shared/Solvane').mode & 0o7777, 0o755);
    assert.equal(fs.statSync('/Users/Shared/Solvane/schedules').mode & 0o7777, 0o1733);
    const now = new Date();
    const next = nextOccurrence('07:00', ['mo', 'di', 'mi', 'do', 'fr'], now);
    assert.equal(schedule.nextWake, localText(next));
    // The instant itself, as this session's zone reads the local text.
    assert.equal(schedule.nextWakeEpoch, Math.floor(next.getTime() / 1000));
    assert.equal(schedule.alarmTime, '07:00');
    assert.equal(schedule.label, 'Alarm');
    const calls = fs.readFileSync(CALLS, 'utf8').split('\n').filter(Boolean);
    for (const call of ['daemon-reload', `enable ${LABEL}.service`, `restart ${LABEL}.service`]) assert.ok(calls.includes(call), `${call} in ${calls}`);

    await app.sleep(800);
    const after = statusArea('helper-installed');
    assert.ok(pixelsDiffering(before, after) > 50, 'the panel\'s helper status changed');

    // The installed program, as its service would start it, on a fake RTC.
    const rtc = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-rtc-')), 'wakealarm');
    fs.writeFileSync(rtc, '0\n');
    const daemon = spawnSync(FILES[0], ['--once', '--wakealarm', rtc], { encoding: 'utf8', timeout: 30000 });
    assert.equal(daemon.status, 0, daemon.stderr);
    // Two minutes ahead of the alarm, or at it once those two minutes began.
    const alarmSeconds = Math.floor(next.getTime() / 1000);
    const expected = Date.now() / 1000 >= alarmSeconds - 120 ? alarmSeconds : alarmSeconds - 120;
    assert.equal(fs.readFileSync(rtc, 'utf8'), `${expected}\n`);
    assert.match(fs.readFileSync('/Users/Shared/Solvane/helper.log', 'utf8'), /wake alarm set/);
    fs.rmSync(path.dirname(rtc), { recursive: true, force: true });

    await s.click(place['#install-helper-btn']);
    await app.waitFor(() => FILES.every((file) => !exists(file)), 'the helper\'s files to go', 30000);
    await app.sleep(800);
    const removed = statusArea('helper-removed');
    assert.ok(pixelsDiffering(removed, after) > 50, 'the panel\'s helper status changed back');
    assert.ok(pixelsDiffering(removed, before) < pixelsDiffering(removed, after), 'the panel shows the helper missing again');
    assert.ok(fs.readFileSync(CALLS, 'utf8').includes(`disable --now ${LABEL}.service`));
  });
}
