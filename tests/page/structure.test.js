'use strict';
// The document's structure as the scripts and the stylesheet rely on it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { PAGE_DIR } = require('./support/load-page');

const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
const { document } = new JSDOM(html).window;

const DAY_CODES = ['so', 'mo', 'di', 'mi', 'do', 'fr', 'sa'];
const SOUNDS = [
  ['gentle-rise', '🌅 Gentle Rise'], ['morning-birds', '🐦 Morning Birds'], ['ocean-waves', '🌊 Ocean Waves'],
  ['wind-chimes', '🎐 Wind Chimes'], ['soft-piano', '🎹 Soft Piano'], ['zen-bells', '🔔 Zen Bells'],
  ['digital-beep', '📟 Digital Beep'], ['classic-alarm', '⏰ Classic Alarm'], ['rooster', '🐓 Rooster'],
  ['harp', '🎵 Harp'],
];

test('every id the scripts look up stands exactly once in the document', () => {
  const script = fs.readFileSync(path.join(PAGE_DIR, 'app.js'), 'utf8');
  // The script reaches elements through getElementById and a few helpers that take an id first.
  const lookup = /\b(?:getElementById|byId|setDigit|setFieldValue|setChecked|field|onClick)\(\s*['"]([\w-]+)['"]/g;
  const used = new Set([...script.matchAll(lookup)].map((m) => m[1]));
  assert.ok(used.size >= 40, `app.js looks up ${used.size} ids`);
  for (const id of used) {
    assert.equal(document.querySelectorAll(`[id="${id}"]`).length, 1, `#${id}`);
  }
  const ids = [...document.querySelectorAll('[id]')].map((element) => element.id);
  assert.equal(new Set(ids).size, ids.length, 'ids are unique');
});

test('the head declares German, UTF-8, the title and the one stylesheet, which brings the typeface', () => {
  assert.equal(document.documentElement.lang, 'de');
  assert.equal(document.querySelector('meta[charset]').getAttribute('charset'), 'UTF-8');
  assert.equal(document.title, 'Solvane');
  const links = [...document.head.querySelectorAll('link')].map((l) => [l.rel, l.getAttribute('href')]);
  assert.deepEqual(links, [['stylesheet', 'styles.css']]);
  assert.equal(document.querySelectorAll('style, [onclick], [onload]').length, 0, 'nothing inline to run');
});

test('four classic scripts close the body in load order', () => {
  const scripts = [...document.querySelectorAll('script')];
  assert.deepEqual(scripts.map((s) => s.getAttribute('src')),
    ['storage.js', 'audio-player.js', 'alarm-manager.js', 'app.js']);
  for (const s of scripts) {
    assert.equal(s.parentElement, document.body);
    assert.ok(!s.type && !s.defer && !s.async, `${s.src} is a plain classic script`);
  }
  assert.deepEqual([...document.body.children].map((e) => e.className || e.tagName),
    ['app-container', 'SCRIPT', 'SCRIPT', 'SCRIPT', 'SCRIPT']);
});

test('the container holds the four regions and the message layer in order, only the face showing', () => {
  const regions = [...document.querySelector('.app-container').children].map((e) => e.className);
  assert.deepEqual(regions, ['alarm-clock', 'settings-panel', 'modal hidden', 'message-dialog hidden', 'alarm-notification hidden']);
  assert.equal(document.querySelector('.alarm-notification .clock-body').id, '', 'only the face is draggable');
  assert.equal(document.getElementById('wake-helper-info').style.display, 'none');
});

test('weekdays run Sunday first on the face and in the editor', () => {
  const strip = [...document.querySelectorAll('.weekday-item')].map((e) => [e.dataset.day, e.textContent]);
  assert.deepEqual(strip, DAY_CODES.map((code, i) => [code, ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'][i]]));
  const boxes = [...document.querySelectorAll('input[name="days"]')];
  assert.deepEqual(boxes.map((b) => b.value), DAY_CODES);
  assert.deepEqual(boxes.map((b) => b.nextElementSibling.textContent), ['S', 'M', 'T', 'W', 'T', 'F', 'S']);
  assert.ok(boxes.every((b) => !b.checked && b.type === 'checkbox'));
});

test('the sound list offers the ten tones in order with their names', () => {
  const options = [...document.getElementById('alarm-sound').options].map((o) => [o.value, o.textContent]);
  assert.deepEqual(options, SOUNDS);
  assert.equal(document.getElementById('alarm-sound').value, 'gentle-rise');
});

test('controls carry their ranges and initial values', () => {
  const cases = [
    ['sleep-brightness', { type: 'range', min: '5', max: '100', step: '1', value: '20' }],
    ['sleep-auto-start', { type: 'time', value: '22:00' }],
    ['sleep-auto-end', { type: 'time', value: '06:00' }],
    ['alarm-time', { type: 'time', value: '' }],
    ['alarm-label', { type: 'text', placeholder: 'e.g. Wake up' }],
    ['alarm-repeat-type', { type: 'hidden', value: 'recurring' }],
    ['volume-slider', { type: 'range', min: '0', max: '100', step: '1', value: '70' }],
    ['snooze-duration', { type: 'number', min: '1', max: '30', value: '9' }],
  ];
  for (const [id, attributes] of cases) {
    const element = document.getElementById(id);
    for (const [name, value] of Object.entries(attributes)) assert.equal(element[name], value, `${id}.${name}`);
  }
  assert.ok(document.getElementById('alarm-time').required);
  for (const id of ['fade-enabled', 'snooze-enabled']) assert.ok(document.getElementById(id).checked, id);
  for (const id of ['sleep-mode-toggle', 'prevent-sleep-toggle']) assert.ok(!document.getElementById(id).checked, id);
});

test('no editor button submits the form', () => {
  const form = document.getElementById('alarm-form');
  const buttons = [...form.querySelectorAll('button')];
  assert.equal(buttons.length, 5);
  assert.ok(buttons.every((b) => b.type === 'button'));
  assert.equal(form.contains(document.getElementById('close-modal')), false);
  const textLike = form.querySelectorAll('input[type="time"], input[type="text"], input[type="number"]');
  assert.ok(textLike.length > 1, 'more than one field blocks implicit submission by Return');
});

test('texts the page starts with', () => {
  const texts = {
    'next-alarm-text': 'No alarm set', 'format-label': '24H', 'helper-status-text': 'Checking...',
    'install-helper-btn': 'Install Helper', 'power-status': 'Verhindert Schlafmodus wenn Alarm aktiv',
    'modal-title': 'New Alarm', 'close-modal': '×', 'preview-sound': '▶', 'brightness-value': '20%',
    'alarm-display-time': '07:30', 'alarm-display-label': 'Wake up', 'snooze-btn': 'Snooze', 'dismiss-btn': 'Stop',
    'delete-alarm': 'Delete', 'save-alarm': 'Save', 'add-alarm-btn': '+ Add Alarm',
  };
  for (const [id, text] of Object.entries(texts)) assert.equal(document.getElementById(id).textContent.trim(), text, id);
  assert.equal(document.querySelector('#alarms-list .empty-state p').textContent, 'No alarms set');
  assert.equal(document.getElementById('quit-btn').getAttribute('aria-label'), 'Quit Solvane');
  assert.equal(document.getElementById('pm-indicator').className, 'pm active');
  for (const id of ['hour1', 'hour2', 'min1', 'min2']) assert.equal(document.getElementById(id).textContent, '0');
});

test('the typeface is the packaged Orbitron, declared for both weights from the page\'s own folder', () => {
  const packaged = path.join(path.dirname(require.resolve('@fontsource/orbitron/package.json')), 'files');
  const css = fs.readFileSync(path.join(PAGE_DIR, 'styles.css'), 'utf8');
  const faces = [...css.matchAll(/@font-face\s*{([^}]*)}/g)].map((m) => ({
    family: /font-family:\s*"([^"]+)"/.exec(m[1])[1],
    weight: /font-weight:\s*(\d+)/.exec(m[1])[1],
    src: /src:\s*url\("([^"]+)"\)/.exec(m[1])[1],
  }));
  assert.deepEqual(faces.map((f) => [f.family, f.weight]), [['Orbitron', '400'], ['Orbitron', '700']]);
  for (const face of faces) {
    const shipped = fs.readFileSync(path.join(PAGE_DIR, face.src));
    assert.ok(shipped.equals(fs.readFileSync(path.join(packaged, path.basename(face.src)))), face.src);
  }
  assert.match(fs.readFileSync(path.join(PAGE_DIR, 'fonts', 'OFL.txt'), 'utf8'), /SIL Open Font License, Version 1\.1/);
});
