'use strict';
// The Debian package on a real system: built from this build with CPack,
// installed with apt, started from the PATH as a person starts it, Start at
// Login switched through its menu, the wake helper installed through its
// panel and running, then purged: nothing of the package or of the helper
// left on disk, nothing of either left running. It installs into the
// machine's own /usr, so it runs only as root, one run on the machine at a
// time, and removes the package (and a helper it installed) again even when
// a step fails.
//
// The helper runs under a service manager stand-in (support/
// systemctl-stand-in.sh, first on the PATH of the app and of apt), which
// really starts and stops the unit's program: a container has no systemd,
// and where there is one the test must not set the machine's own RTC alarm.
// The unit under a real systemd is the virtual-machine tier's.
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const app = require('./support/app');
const storage = require('./support/local-storage');
const { placesOf, PAGE_STATES } = require('./support/layout');
const { openSession, nextOccurrence } = require('./support/person');

const PACKAGE = 'solvane';
const APP_ID = 'app.solvane.clock';
const LOCK = '/run/lock/solvane-package-test.lock';
// Present while this test has the package installed: a package found
// installed together with it is a leftover of an interrupted run.
const MARK = '/run/lock/solvane-package-test.installed';
const APT = ['-y', '-q', '--no-install-recommends', '-o', 'DPkg::Lock::Timeout=300'];
const SYSTEM_PATH = '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin';
const APP_DIR = '/usr/libexec/solvane';

// What installing the wake helper places outside the package, and the
// folders it makes for them where the machine has none.
const LABEL = 'app.solvane.wakehelper';
const HELPER_PROGRAM = '/usr/local/bin/SolvaneWakeHelper';
const HELPER_FILES = [HELPER_PROGRAM, `/Library/LaunchDaemons/${LABEL}.plist`, `/etc/systemd/system/${LABEL}.service`];
const DATA = '/Users/Shared/Solvane';
const HELPER_FOLDERS = ['/Library/LaunchDaemons', '/Library', '/Users/Shared', '/Users'];
// The package's administrator prompts, each naming the script it runs.
const ACTIONS = [
  { id: `${APP_ID}.install-wake-helper`, script: `${APP_DIR}/helpers/install.sh`, says: /install.*SolvaneWakeHelper/ },
  { id: `${APP_ID}.uninstall-wake-helper`, script: `${APP_DIR}/helpers/uninstall.sh`, says: /remove.*wake helper/ },
];

function has(tool) {
  return spawnSync('sh', ['-c', `command -v ${tool}`], { stdio: 'ignore' }).status === 0;
}

function skipReason() {
  if (process.getuid() !== 0) return 'not root: this test installs and removes the package system-wide';
  const missing = ['dpkg', 'apt-get', 'cpack', 'dpkg-shlibdeps', 'desktop-file-validate', 'appstreamcli', 'flock',
    'xmllint']
    .filter((tool) => !has(tool));
  if (missing.length) return `missing tools: ${missing.join(', ')}`;
  if (!fs.existsSync(path.join(app.BUILD, 'CPackConfig.cmake'))) return `no CPack configuration in ${app.BUILD}`;
  return null;
}

function run(tool, args, options = {}) {
  const result = spawnSync(tool, args, { encoding: 'utf8', ...options });
  if (result.error) throw result.error;
  return result;
}

function mustRun(tool, args, options) {
  const result = run(tool, args, options);
  assert.equal(result.status, 0, `${tool} ${args.join(' ')} failed:\n${result.stdout}\n${result.stderr}`);
  return result.stdout;
}

// Why polkit's own reading of the installed actions cannot be had here, or
// null: without a system bus (a container) its authority does not answer.
function polkitAbsent() {
  if (!has('pkaction')) return 'no pkaction: polkit is not installed';
  const listed = run('pkaction', []);
  return listed.status === 0 ? null : `the polkit authority does not answer: ${listed.stderr.trim()}`;
}

function packageStatus() {
  const result = run('dpkg-query', ['-W', '-f=${db:Status-Status}', PACKAGE]);
  return result.status === 0 ? result.stdout.trim() : 'not-installed';
}

// Holds the machine-wide lock for as long as the returned child lives; the
// lock goes with the child, so a killed test run cannot leave it held.
function takeLock() {
  return new Promise((resolve, reject) => {
    const holder = spawn('flock', ['-w', '600', LOCK, '-c', 'echo held; exec cat'], { stdio: ['pipe', 'pipe', 'inherit'] });
    holder.stdout.once('data', () => resolve({ release: () => holder.stdin.end() }));
    holder.once('exit', (code) => reject(new Error(`could not take ${LOCK} (flock ended with ${code})`)));
  });
}

// `services`: the folder of the service manager stand-in, first on the
// PATH of the package's maintainer scripts (apt gives dpkg a PATH of its own).
function purge(services) {
  if (packageStatus() !== 'not-installed') {
    mustRun('apt-get', ['purge', ...APT, '-o', `DPkg::Path=${onPath(services)}`, PACKAGE],
      { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
  }
  fs.rmSync(MARK, { force: true });
}

const onPath = (folder) => (folder ? `${folder}:${SYSTEM_PATH}` : SYSTEM_PATH);
const present = (file) => {
  try {
    fs.lstatSync(file);
    return true;
  } catch {
    return false;
  }
};

function alive(pid) {
  try {
    return !/^\d+ \(.*\) [ZX]/s.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// Processes of the package or of its helper: programs run from the package's
// folder or the helper's place (also once deleted), scripts read from there,
// and the keep-awake holds that name one of `appPids` (the stand-in's
// `tail --pid=PID`, left behind if the stand-in itself were killed).
function solvaneProcesses(appPids) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const exe = fs.readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, '');
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean);
      const ours = (file) => file.startsWith(`${APP_DIR}/`) || file === HELPER_PROGRAM;
      const holds = appPids.some((pid) => argv.includes(`--pid=${pid}`) || argv.join(' ').endsWith(`-w ${pid}`));
      if ((ours(exe) || argv.some(ours) || holds) && alive(entry)) found.push(`${entry}: ${argv.join(' ')}`);
    } catch { /* ended meanwhile, or not ours to read */ }
  }
  return found;
}

// Takes away what a helper installed by an interrupted or failed run left:
// its daemon, its files, its data folder and the folders made for them
// (those only when empty; `keep` lists the ones the machine had before).
function removeHelperLeftovers(keep = []) {
  for (const line of solvaneProcesses([])) {
    try { process.kill(Number(line.split(':')[0]), 'SIGKILL'); } catch { /* gone */ }
  }
  for (const file of HELPER_FILES) fs.rmSync(file, { force: true });
  if (present(DATA) && fs.lstatSync(DATA).uid === 0) fs.rmSync(DATA, { recursive: true, force: true });
  for (const folder of HELPER_FOLDERS.filter((f) => !keep.includes(f))) {
    try { fs.rmdirSync(folder); } catch { /* missing, or holds something else */ }
  }
}

const reason = skipReason();

// A skipped suite would count as nothing; one skipped test says why.
if (reason) test('the Debian package: built, installed, started from the PATH and removed', { skip: reason }, () => {});
else describe('the Debian package', () => {
  let lock;
  let work;
  let deb;
  let owned = [];  // what dpkg says the package placed
  let xvfb;
  let services;  // the service manager stand-in's folder
  let foldersBefore = [];  // of HELPER_FOLDERS, those the machine had
  const appPids = [];  // every app this test started
  let helper;  // the running helper's process, once installed

  before(async () => {
    lock = await takeLock();
    if (packageStatus() !== 'not-installed') {
      if (!fs.existsSync(MARK)) {
        throw new Error(`a ${PACKAGE} package is already installed on this machine and is left alone; ` +
          `remove it (apt-get purge ${PACKAGE}) to run this test`);
      }
      purge();  // what an interrupted run of this test left behind
      removeHelperLeftovers();
    }
    const installed = HELPER_FILES.filter(present);
    if (installed.length) {
      throw new Error(`a wake helper is installed on this machine (${installed.join(', ')}) and is left alone`);
    }
    foldersBefore = HELPER_FOLDERS.filter(present);
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-package-'));
    services = path.join(work, 'services');
    fs.mkdirSync(services);
    fs.copyFileSync(path.join(__dirname, 'support', 'systemctl-stand-in.sh'), path.join(services, 'systemctl'));
    fs.chmodSync(path.join(services, 'systemctl'), 0o755);
    xvfb = await x11.startXvfb();
  });

  after(async () => {
    try {
      purge(services);
    } finally {
      if (work) removeHelperLeftovers(foldersBefore);
      if (xvfb) await xvfb.stop();
      if (work) fs.rmSync(work, { recursive: true, force: true });
      if (lock) lock.release();
    }
  });

  it('is built by CPack with the dependencies of its programs', () => {
    mustRun('cpack', ['-G', 'DEB', '-B', work, '--config', path.join(app.BUILD, 'CPackConfig.cmake')]);
    const found = fs.readdirSync(work).filter((name) => name.endsWith('.deb'));
    assert.equal(found.length, 1, `one package: ${found}`);
    deb = path.join(work, found[0]);
    const field = (name) => mustRun('dpkg-deb', ['-f', deb, name]).trim();
    assert.equal(field('Package'), PACKAGE);
    assert.equal(field('Version'), '1.1.4');
    // Computed from the executables' libraries, not written by hand.
    const depends = field('Depends');
    for (const lib of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libglib2.0-0', 'libbrotli1']) {
      assert.match(depends, new RegExp(`(^|, )${lib.replace(/[.+]/g, '\\$&')} \\(>= `), `Depends: ${depends}`);
    }
  });

  it('installs with apt and nothing besides it', () => {
    assert.ok(deb, 'the package was built');
    // The machine's own packages stay as they are: everything it needs must
    // be there already (the project's setup installs it).
    const plan = mustRun('apt-get', ['-s', 'install', ...APT, deb]);
    const installs = plan.split('\n').filter((line) => line.startsWith('Inst ')).map((line) => line.split(' ')[1]);
    assert.deepEqual(installs, [PACKAGE], `apt would install: ${installs.join(', ')}`);

    fs.writeFileSync(MARK, `${process.pid}\n`);
    mustRun('apt-get', ['install', ...APT, deb], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
    assert.equal(packageStatus(), 'installed');

    owned = mustRun('dpkg', ['-L', PACKAGE]).split('\n').filter((p) => p && p !== '/.');
    const appDir = APP_DIR;
    for (const file of ['/usr/bin/solvane', `${appDir}/solvane`, `${appDir}/helpers/SolvaneWakeHelper`,
      `${appDir}/helpers/install.sh`, `${appDir}/helpers/uninstall.sh`, `${appDir}/stand-ins/caffeinate`,
      `${appDir}/stand-ins/launchctl`, `${appDir}/stand-ins/osascript`, `/usr/share/applications/${APP_ID}.desktop`,
      `/usr/share/metainfo/${APP_ID}.metainfo.xml`, '/usr/share/doc/solvane/copyright']) {
      assert.ok(owned.includes(file), `the package holds ${file}`);
      assert.ok(fs.existsSync(file), `${file} is on disk`);
    }
    // The command is a link into the program's folder, so the program finds
    // its helpers and stand-ins beside itself.
    assert.equal(fs.realpathSync('/usr/bin/solvane'), `${appDir}/solvane`);
    for (const program of [`${appDir}/helpers/install.sh`, `${appDir}/stand-ins/osascript`]) {
      assert.ok(fs.statSync(program).mode & 0o111, `${program} is executable`);
    }
  });

  it('has a desktop entry and metainfo that validate, and an icon the theme finds', () => {
    assert.ok(owned.length, 'the package is installed');
    const desktop = `/usr/share/applications/${APP_ID}.desktop`;
    assert.equal(mustRun('desktop-file-validate', [desktop]).trim(), '');
    mustRun('appstreamcli', ['validate', '--no-net', `/usr/share/metainfo/${APP_ID}.metainfo.xml`]);
    const entry = fs.readFileSync(desktop, 'utf8');
    assert.match(entry, new RegExp(`^Icon=${APP_ID.replace(/\./g, '\\.')}$`, 'm'));
    assert.match(entry, /^Categories=.*\bClock;/m);

    for (const size of [32, 128, 256]) {
      const file = `/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`;
      assert.ok(owned.includes(file), `the package holds ${file}`);
      assert.equal(mustRun('identify', ['-format', '%wx%h', file]), `${size}x${size}`, file);
    }
    // The lookup a desktop makes: GTK's icon theme, by name.
    const lookup = mustRun('/usr/bin/python3', ['-c', `
import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk
theme = Gtk.IconTheme.get_default()
for size in (32, 128, 256):
    info = theme.lookup_icon(sys.argv[1], size, 0)
    print(info.get_filename() if info else 'none')
`, APP_ID], { env: { ...process.env, DISPLAY: xvfb.display } });
    assert.deepEqual(lookup.trim().split('\n'),
      [32, 128, 256].map((size) => `/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`));
  });

  it('has administrator prompts of its own that run its helper scripts', (t) => {
    assert.ok(owned.length, 'the package is installed');
    const policy = `/usr/share/polkit-1/actions/${APP_ID}.policy`;
    assert.ok(owned.includes(policy), `the package holds ${policy}`);
    mustRun('xmllint', ['--noout', '--dtdvalid', '/usr/share/polkit-1/policyconfig-1.dtd', policy]);
    const xpath = (expression) => mustRun('xmllint', ['--xpath', `string(${expression})`, policy]).trim();
    for (const { id, script, says } of ACTIONS) {
      const action = `//action[@id="${id}"]`;
      assert.equal(xpath(`${action}/annotate[@key="org.freedesktop.policykit.exec.path"]`), script, id);
      for (const who of ['allow_any', 'allow_inactive', 'allow_active']) {
        assert.equal(xpath(`${action}/defaults/${who}`), 'auth_admin', `${id} ${who}`);
      }
      assert.match(xpath(`${action}/message`), says, id);
      // pkexec runs the script itself: root's, executable, with its shebang.
      const stat = fs.statSync(script);
      assert.ok(stat.uid === 0 && (stat.mode & 0o111) && !(stat.mode & 0o022), `${script} is root's program`);
      assert.match(fs.readFileSync(script, 'utf8'), /^#!\/bin\/bash\n/);
    }

    // The installed osascript, given what the app sends, has pkexec run the
    // action's script, not bash (a fake pkexec records what it was asked).
    const fakes = fs.mkdtempSync(path.join(os.tmpdir(), 'solvane-pkexec-'));
    t.after(() => fs.rmSync(fakes, { recursive: true, force: true }));
    fs.writeFileSync(path.join(fakes, 'pkexec'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${fakes}/asked'\n`, { mode: 0o755 });
    const helpers = `${APP_DIR}/helpers`;
    const statement = `do shell script "bash '${helpers}/install.sh' '${helpers}'" with administrator privileges`;
    mustRun('/usr/libexec/solvane/stand-ins/osascript', ['-e', statement],
      { env: { ...process.env, PATH: `${fakes}:${process.env.PATH}`, SOLVANE_OSASCRIPT_USE_PKEXEC: '1' } });
    assert.equal(fs.readFileSync(path.join(fakes, 'asked'), 'utf8'), `${helpers}/install.sh\n${helpers}\n`);
  });

  it('has actions the polkit authority knows', { skip: polkitAbsent() }, () => {
    assert.ok(owned.length, 'the package is installed');
    for (const { id, script } of ACTIONS) {
      assert.match(mustRun('pkaction', ['--action-id', id, '--verbose']), new RegExp(`exec.path -> ${script}`), id);
    }
  });

  it('starts from the PATH, shows the clock and switches Start at Login through its menu', async (t) => {
    assert.ok(owned.length, 'the package is installed');
    const home = app.makeHome('solvane-package-home-');
    t.after(() => home.remove());
    const env = { ...process.env, PATH: '/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin' };
    assert.equal(mustRun('sh', ['-c', 'command -v solvane'], { env }).trim(), '/usr/bin/solvane');
    const started = app.launch('solvane', { display: xvfb.display, home, extraEnv: { PATH: env.PATH } });
    appPids.push(started.child.pid);
    t.after(() => x11.stopProcess(started.child));
    const d = xvfb.display;
    const windowId = await app.waitFor(() => x11.findWindows(d, started.child.pid, '^Solvane$')[0], 'the Solvane window');
    const g = x11.geometry(d, windowId);
    await x11.waitUntilPainted(d, { ...g, height: 300 }, home.dir, 'the clock to be painted');

    // The desktop matches the window to its entry by the window's class.
    const wmClass = /WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"/.exec(x11.properties(d, windowId));
    assert.ok(wmClass, 'the window has a class');
    const entry = fs.readFileSync(`/usr/share/applications/${APP_ID}.desktop`, 'utf8');
    assert.equal(/^StartupWMClass=(.*)$/m.exec(entry)[1], wmClass[2]);

    const autostart = path.join(home.env.XDG_CONFIG_HOME, 'autostart', `${APP_ID}.desktop`);
    const chooseStartAtLogin = async () => {
      const before = new Set(x11.findWindows(d, started.child.pid, '.*'));
      const at = { x: g.x + 350, y: g.y + 150 };
      x11.xdotool(d, 'mousemove', at.x, at.y, 'click', '3');
      await app.waitFor(() => x11.findWindows(d, started.child.pid, '.*').filter((id) => !before.has(id))
        .some((id) => /_NET_WM_WINDOW_TYPE_POPUP_MENU/.test(x11.properties(d, id))), 'the menu');
      // The application submenu, then the item below About.
      x11.xdotool(d, 'key', 'Down', 'Right', 'Down', 'Return');
    };

    await chooseStartAtLogin();
    await app.waitFor(() => fs.existsSync(autostart), 'the autostart entry');
    const text = fs.readFileSync(autostart, 'utf8');
    assert.match(text, /^Exec=\/usr\/bin\/solvane$/m, 'it starts the installed command');
    assert.match(text, /^TryExec=\/usr\/bin\/solvane$/m);
    assert.equal(mustRun('desktop-file-validate', [autostart]).trim(), '');

    await chooseStartAtLogin();
    await app.waitFor(() => !fs.existsSync(autostart), 'the autostart entry to go');

    x11.xdotool(d, 'mousemove', g.x + 350, g.y + 150, 'key', 'ctrl+q');
    assert.deepEqual(await started.exited, { code: 0, signal: null });
  });

  it('installs its wake helper through the panel, and the helper runs', async (t) => {
    assert.ok(owned.length, 'the package is installed');
    const PATH = onPath(services);
    const s = await openSession('solvane-package-helper-', { program: 'solvane', extraEnv: { PATH } });
    t.after(() => s.stop());
    // Where the person clicks, from the page's own layout.
    const place = await placesOf([
      [null, ['#settings-btn', '.title-bar']],
      [PAGE_STATES.panelOpen, ['#add-alarm-btn', '.settings-panel']],
      [PAGE_STATES.editorOpen, ['#save-alarm']],
      [PAGE_STATES.panelAtBottom, ['#install-helper-btn']],
    ]);
    // Keeping the machine awake is on, so the app holds it while it runs.
    storage.writeItems(s.home, { preventSleepEnabled: 'true' });
    await s.startAndDraw();
    const appPid = s.run.child.pid;
    appPids.push(appPid);
    assert.equal(fs.realpathSync(`/proc/${appPid}/exe`), `${APP_DIR}/solvane`, 'the installed program runs');
    await app.waitFor(() => solvaneProcesses([appPid]).some((line) => line.includes('stand-ins/caffeinate -d')),
      'the keep-awake hold');

    // An alarm as the editor offers it (07:00, Monday to Friday), then the
    // panel's install button at its bottom.
    await s.click(place['#settings-btn']);
    await s.click(place['#add-alarm-btn']);
    await s.click(place['#save-alarm']);
    await s.wheel(place['.settings-panel'], 5, 15);
    await s.click(place['#install-helper-btn']);

    await app.waitFor(() => HELPER_FILES.every(present), 'the helper\'s files', 30000);
    assert.deepEqual(fs.readFileSync(HELPER_PROGRAM), fs.readFileSync(`${APP_DIR}/helpers/SolvaneWakeHelper`));
    assert.equal(fs.statSync(HELPER_PROGRAM).mode & 0o7777, 0o755);
    assert.deepEqual(fs.readFileSync(HELPER_FILES[2]), fs.readFileSync(`${APP_DIR}/helpers/${LABEL}.service`));
    for (const [folder, mode] of [[DATA, 0o755], [`${DATA}/schedules`, 0o1733]]) {
      const stat = fs.lstatSync(folder);
      assert.ok(stat.isDirectory() && stat.uid === 0 && (stat.mode & 0o7777) === mode, `${folder} is root's, mode ${mode.toString(8)}`);
    }
    const schedule = `${DATA}/schedules/${process.getuid()}.json`;
    await app.waitFor(() => present(schedule), 'the schedule', 30000);

    // Enabled and started: the unit's own program runs and sets the wake
    // alarm two minutes ahead of the alarm (or at it, inside those two).
    await app.waitFor(() => present(path.join(services, `${LABEL}.service.enabled`)), 'the service enabled');
    const pid = Number(await app.waitFor(() => fs.readFileSync(path.join(services, `${LABEL}.service.pid`), 'utf8'),
      'the service started'));
    helper = { pid };
    assert.ok(alive(pid), 'the helper daemon runs');
    assert.equal(fs.readlinkSync(`/proc/${pid}/exe`), HELPER_PROGRAM);
    const at = Math.floor(nextOccurrence('07:00', ['mo', 'di', 'mi', 'do', 'fr'], new Date()).getTime() / 1000);
    const expected = Date.now() / 1000 >= at - 120 ? at : at - 120;
    await app.waitFor(() => fs.readFileSync(path.join(services, 'wakealarm'), 'utf8') === `${expected}\n`,
      'the wake alarm set', 30000);
    assert.match(fs.readFileSync(`${DATA}/helper.log`, 'utf8'), /wake alarm set/);

    // The person quits: the holds go with the app, the helper stays.
    x11.xdotool(s.display(), 'mousemove', ...s.at(place['.title-bar']));
    assert.deepEqual(await s.quit(), { code: 0, signal: null });
    await app.waitFor(() => !solvaneProcesses([appPid]).some((line) => !line.startsWith(`${pid}:`)),
      'nothing of the app left running');
    assert.ok(alive(pid), 'the helper daemon runs on without the app');
  });

  it('is purged without a trace, with the wake helper it installed', () => {
    assert.ok(owned.length, 'the package is installed');
    purge(services);
    assert.equal(packageStatus(), 'not-installed');
    const left = owned.filter((p) => {
      try {
        const stat = fs.lstatSync(p);
        // Shared folders (/usr/share/icons/...) stay; ours must go.
        return !stat.isDirectory() || p.includes('solvane');
      } catch {
        return false;
      }
    });
    assert.deepEqual(left, []);

    // What the panel installed from it goes with it, and the folders made
    // for that; the service manager was told to stop and disable it.
    assert.deepEqual([...HELPER_FILES, DATA, ...HELPER_FOLDERS.filter((f) => !foldersBefore.includes(f))].filter(present), []);
    assert.ok(helper, 'the helper was installed through the panel');
    assert.ok(!present(path.join(services, `${LABEL}.service.enabled`)), 'the helper service is disabled');
    assert.ok(!alive(helper.pid), 'the helper daemon is stopped');
    // Nothing of the package runs any more: no daemon, no stand-in, no hold.
    assert.deepEqual(solvaneProcesses(appPids), []);
  });
});
