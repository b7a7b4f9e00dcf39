'use strict';
// Computed look of the settings panel, its alarm rows and switches, and the
// alarm editor, in each state the scripts switch.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openStylePage, checkCases, computed } = require('./support/style-page.js');

const BLUE = 'rgb(33, 150, 243)';
const GREEN = 'rgb(76, 175, 80)';
const DIM = 'rgb(96, 125, 139)';
const LIGHT = 'rgb(224, 224, 224)';
const LINE = '1px solid rgba(255, 255, 255, 0.1)';

let ctx;
test.before(async () => { ctx = await openStylePage(); });
test.after(async () => { await ctx.close(); });

// The row markup the alarm list renders; one recurring row, one once row.
function addRows() {
  const list = document.getElementById('alarms-list');
  list.innerHTML = ['', ' disabled'].map((extra, i) => `
    <div class="alarm-item${extra}">
      <div class="alarm-info">
        <div class="alarm-time-display">07:30${i ? '<span class="badge-once">Once</span>' : ''}</div>
        <div class="alarm-details">Wake up</div>
        <div class="alarm-days-mini">${'SMTWTFS'.split('').map((d, k) => `<span class="${k === 1 ? 'active' : ''}">${d}</span>`).join('')}</div>
      </div>
      <label class="toggle-switch"><input type="checkbox" class="alarm-toggle" ${i ? '' : 'checked'}><span class="toggle-slider"></span></label>
    </div>`).join('');
  document.querySelector('.settings-panel').classList.add('visible');
}
const openPanel = () => document.querySelector('.settings-panel').classList.add('visible');
const openEditor = () => document.getElementById('alarm-modal').classList.remove('hidden');

test('settings panel and its sections', async () => {
  await checkCases(ctx.page, [
    { name: 'closed', sel: '.settings-panel', expect: { display: 'none' } },
    { name: 'open', setup: openPanel, sel: '.settings-panel', expect: { display: 'block', position: 'absolute', top: '50px', bottom: '50px', left: '35px', right: '35px', 'z-index': '100', 'background-color': 'rgba(30, 40, 60, 0.98)', 'border-top-left-radius': '12px', 'padding-top': '25px', 'border-top': LINE, 'backdrop-filter': 'blur(10px)', 'box-shadow': 'rgba(0, 0, 0, 0.5) 0px 10px 40px 0px', 'overflow-y': 'auto', 'transition-duration': '0s', 'animation-name': 'none' } },
    { name: 'header', setup: openPanel, sel: '.settings-header', expect: { display: 'flex', 'justify-content': 'space-between', 'align-items': 'center', 'margin-bottom': '15px', 'padding-bottom': '15px', 'border-bottom': LINE } },
    { name: 'heading', setup: openPanel, sel: '.settings-header h3', expect: { 'font-size': '16px', 'font-weight': '500', color: LIGHT } },
    { name: 'add button', setup: openPanel, sel: '#add-alarm-btn', expect: { 'background-color': BLUE, 'border-top-style': 'none', color: 'rgb(255, 255, 255)', 'padding-top': '8px', 'padding-left': '16px', 'border-top-left-radius': '6px', 'font-size': '13px', cursor: 'pointer', 'transition-duration': '0.2s' } },
    { name: 'list', setup: openPanel, sel: '#alarms-list', expect: { display: 'flex', 'flex-direction': 'column', 'row-gap': '10px', 'max-height': '300px', 'overflow-y': 'auto' } },
    { name: 'list scrollbar', setup: openPanel, sel: '#alarms-list', pseudo: '::-webkit-scrollbar', expect: { width: '6px' } },
    { name: 'empty state', setup: openPanel, sel: '.empty-state', expect: { 'text-align': 'center', 'padding-top': '30px', color: DIM } },
    { name: 'sleep section', setup: openPanel, sel: '.sleep-mode-section', expect: { 'margin-top': '20px', 'padding-top': '20px', 'border-top': LINE } },
    { name: 'power header', setup: openPanel, sel: '.power-header', expect: { display: 'flex', 'justify-content': 'space-between', 'margin-bottom': '10px' } },
    { name: 'sleep header', setup: openPanel, sel: '.sleep-mode-header', expect: { 'margin-bottom': '15px' } },
    { name: 'section heading', setup: openPanel, sel: '.power-header h4', expect: { 'font-size': '16px', 'font-weight': '500', color: LIGHT } },
    { name: 'sleep options hidden', setup: openPanel, sel: '#sleep-mode-options', expect: { display: 'none' } },
    { name: 'sleep options shown', setup: () => { document.querySelector('.settings-panel').classList.add('visible'); document.getElementById('sleep-mode-options').classList.add('visible'); }, sel: '#sleep-mode-options', expect: { display: 'flex', 'flex-direction': 'column', 'row-gap': '12px', 'background-color': 'rgba(0, 20, 40, 0.4)', 'padding-top': '15px', 'border-top-left-radius': '8px' } },
    { name: 'option caption', setup: openPanel, sel: '.sleep-option label', expect: { width: '120px', 'font-size': '14px', color: DIM } },
    { name: 'brightness range', setup: openPanel, sel: '#sleep-brightness', expect: { appearance: 'none', height: '6px', 'background-color': 'rgba(255, 255, 255, 0.2)', 'border-top-left-radius': '3px', 'outline-style': 'none' } },
    { name: 'time field', setup: openPanel, sel: '#sleep-auto-start', expect: { 'background-color': 'rgba(0, 0, 0, 0.3)', 'border-top': LINE, 'border-top-left-radius': '6px', 'padding-top': '8px', 'padding-left': '12px', color: LIGHT, 'font-size': '14px' } },
    { name: 'brightness value', setup: openPanel, sel: '#brightness-value', expect: { width: '50px', 'font-size': '14px', color: 'rgb(79, 195, 247)', 'text-align': 'right' } },
    { name: 'power text', setup: openPanel, sel: '#power-status', expect: { 'font-size': '13px', color: DIM } },
    { name: 'power text active', setup: () => document.getElementById('power-status').classList.add('active'), sel: '#power-status', expect: { color: GREEN } },
  ]);
});

test('wake-helper section and its states', async () => {
  const setDot = (cls) => `document.getElementById('helper-status-dot').className = 'status-dot ${cls}'`;
  await checkCases(ctx.page, [
    { name: 'box', sel: '#wake-helper-section', expect: { 'background-color': 'rgba(255, 255, 255, 0.05)', 'border-top-left-radius': '12px', 'padding-top': '16px', 'margin-top': '16px', 'border-top': LINE } },
    { name: 'header', sel: '.wake-helper-header', expect: { display: 'flex', 'justify-content': 'space-between', 'margin-bottom': '8px' } },
    { name: 'title', sel: '.wake-helper-title', expect: { display: 'flex', 'column-gap': '8px', 'font-weight': '600', 'font-size': '15.2px', color: LIGHT } },
    { name: 'title icon', sel: '.wake-helper-title svg', expect: { color: 'rgb(255, 149, 0)', width: '16px' } },
    { name: 'status', sel: '#wake-helper-status', expect: { display: 'flex', 'column-gap': '6px', 'font-size': '12.8px', color: 'rgb(153, 153, 153)' } },
    { name: 'dot unknown', sel: '#helper-status-dot', expect: { width: '8px', height: '8px', 'border-top-left-radius': '50%', 'background-color': 'rgba(0, 0, 0, 0)', 'box-shadow': 'none' } },
    { name: 'dot active', setup: setDot('active'), sel: '#helper-status-dot', expect: { 'background-color': 'rgb(48, 209, 88)', 'box-shadow': 'rgba(48, 209, 88, 0.4) 0px 0px 6px 0px' } },
    { name: 'dot inactive', setup: setDot('inactive'), sel: '#helper-status-dot', expect: { 'background-color': 'rgb(102, 102, 102)' } },
    { name: 'description', sel: '.wake-helper-desc', expect: { 'font-size': '12.8px', color: 'rgb(136, 136, 136)', 'margin-top': '4px', 'margin-bottom': '12px', 'line-height': /^17\.9\d*px$/ } },
    { name: 'button row', sel: '.wake-helper-actions', expect: { display: 'flex', 'column-gap': '8px' } },
    { name: 'install look', sel: '#install-helper-btn', expect: { 'background-color': 'rgba(255, 149, 0, 0.2)', color: 'rgb(255, 149, 0)', 'border-top': '1px solid rgba(255, 149, 0, 0.3)', 'padding-top': '8px', 'padding-left': '16px', 'border-top-left-radius': '8px', 'font-size': '13.6px', 'font-weight': '500', cursor: 'pointer', 'transition-duration': '0.2s' } },
    { name: 'uninstall look', setup: () => { document.getElementById('install-helper-btn').className = 'btn-helper-uninstall'; }, sel: '#install-helper-btn', expect: { 'background-color': 'rgba(255, 69, 58, 0.15)', color: 'rgb(255, 69, 58)', 'border-top': '1px solid rgba(255, 69, 58, 0.2)', 'padding-left': '16px', cursor: 'pointer' } },
    { name: 'working', setup: () => { document.getElementById('install-helper-btn').disabled = true; }, sel: '#install-helper-btn', expect: { opacity: '0.5', cursor: 'not-allowed' } },
    { name: 'info box', setup: () => { document.getElementById('wake-helper-info').style.display = 'block'; }, sel: '#wake-helper-info', expect: { display: 'block', 'margin-top': '10px', 'padding-top': '10px', 'border-top': '1px solid rgba(255, 255, 255, 0.08)' } },
    { name: 'info text', sel: '#wake-helper-next', expect: { color: 'rgb(136, 136, 136)', 'font-size': '12px' } },
  ]);
  // The helper button fills its row.
  await ctx.page.reload();
  const widths = await ctx.page.evaluate(() => {
    document.querySelector('.settings-panel').classList.add('visible');
    return [document.getElementById('install-helper-btn').offsetWidth, document.querySelector('.wake-helper-actions').clientWidth];
  });
  assert.equal(widths[0], widths[1]);
});

test('alarm rows, day letters and both kinds of switch', async () => {
  await checkCases(ctx.page, [
    { name: 'row', setup: addRows, sel: '.alarm-item', expect: { display: 'flex', 'align-items': 'center', 'background-color': 'rgba(0, 20, 40, 0.6)', 'border-top-left-radius': '8px', 'padding-top': '12px', 'padding-left': '15px', 'border-top': '1px solid rgba(0, 0, 0, 0)', cursor: 'pointer', 'transition-duration': '0.2s', opacity: '1' } },
    { name: 'row disabled', setup: addRows, sel: '.alarm-item.disabled', expect: { opacity: '0.5' } },
    { name: 'info takes free width', setup: addRows, sel: '.alarm-info', expect: { 'flex-grow': '1' } },
    { name: 'row time', setup: addRows, sel: '.alarm-time-display', expect: { 'font-family': /^"?Orbitron"?, monospace$/, 'font-size': '28px', color: 'rgb(79, 195, 247)', 'text-shadow': 'rgb(0, 188, 212) 0px 0px 10px' } },
    { name: 'once badge', setup: addRows, sel: '.badge-once', expect: { display: 'inline-block', 'padding-top': '2px', 'padding-left': '8px', 'background-color': 'rgba(255, 170, 0, 0.25)', color: 'rgb(255, 170, 0)', 'border-top-left-radius': '4px', 'font-size': '11px', 'font-weight': '600', 'margin-left': '10px', 'vertical-align': 'middle', 'font-family': /^"?Orbitron"?, monospace$/, 'text-shadow': 'rgb(0, 188, 212) 0px 0px 10px' } },
    { name: 'row label', setup: addRows, sel: '.alarm-details', expect: { 'font-size': '12px', color: DIM, 'margin-top': '4px' } },
    { name: 'day letters', setup: addRows, sel: '.alarm-days-mini', expect: { display: 'flex', 'column-gap': '4px', 'margin-top': '6px' } },
    { name: 'day letter off', setup: addRows, sel: '.alarm-days-mini span:not(.active)', expect: { width: '20px', height: '20px', 'border-top-left-radius': '50%', 'background-color': 'rgba(255, 255, 255, 0.1)', 'font-size': '9px', color: DIM } },
    { name: 'day letter on', setup: addRows, sel: '.alarm-days-mini span.active', expect: { 'background-color': BLUE, color: 'rgb(255, 255, 255)' } },
    { name: 'panel switch', setup: openPanel, sel: '#sleep-mode-toggle + .slider', expect: { 'background-color': 'rgb(55, 71, 79)', 'border-top-left-radius': '26px', 'transition-duration': '0.3s', 'transition-timing-function': 'ease' } },
    { name: 'hidden checkbox', setup: openPanel, sel: '#sleep-mode-toggle', expect: { opacity: '0', width: '0px', height: '0px' } },
    { name: 'panel switch on', setup: () => { document.querySelector('.settings-panel').classList.add('visible'); document.getElementById('prevent-sleep-toggle').checked = true; }, sel: '#prevent-sleep-toggle + .slider', expect: { 'background-color': BLUE } },
    { name: 'list switch on', setup: addRows, sel: '.alarm-toggle:checked + .toggle-slider', expect: { 'background-color': GREEN, 'transition-duration': '0.3s' } },
    { name: 'list switch off', setup: addRows, sel: '.alarm-toggle:not(:checked) + .toggle-slider', expect: { 'background-color': 'rgb(55, 71, 79)' } },
  ]);
});

test('switch geometry: track size and the knob 3 px from the end it rests at', async () => {
  const { page } = ctx;
  const cases = [
    // [what, checkbox selector, checked, track width, colour, knob left inset]
    ['panel off', '#sleep-mode-toggle', false, 50, 'rgb(55, 71, 79)', 3],
    ['panel on', '#sleep-mode-toggle', true, 50, BLUE, 27],
    ['list on', '.alarm-item:not(.disabled) .alarm-toggle', true, 46, GREEN, 23],
    ['list off', '.alarm-item.disabled .alarm-toggle', false, 46, 'rgb(55, 71, 79)', 3],
  ];
  for (const [what, sel, checked, width, colour, knobLeft] of cases) {
    await page.reload();
    await page.evaluate(addRows);
    await page.addStyleTag({ content: '*, *::before { transition: none !important; }' });
    const got = await page.evaluate(({ sel, checked }) => {
      const box = document.querySelector(sel);
      box.checked = checked;
      const track = box.nextElementSibling;
      const t = track.getBoundingClientRect();
      // The knob is a pseudo-element: its box is the track's minus insets, moved by its transform.
      const k = getComputedStyle(track, '::before');
      const shift = new DOMMatrixReadOnly(k.transform === 'none' ? undefined : k.transform).m41;
      const label = box.closest('.toggle-switch').getBoundingClientRect();
      return {
        width: t.width, height: t.height, labelWidth: label.width,
        colour: getComputedStyle(track).backgroundColor,
        knobLeft: parseFloat(k.left) + shift, knobBottom: parseFloat(k.bottom), knobSize: parseFloat(k.width),
      };
    }, { sel, checked });
    assert.deepEqual(got, { width, height: 26, labelWidth: width, colour, knobLeft, knobBottom: 3, knobSize: 20 }, what);
    if (checked) assert.equal(width - (knobLeft + 20), 3, `${what}: knob 3 px from the right end`);
  }
  // A click anywhere on the label toggles its checkbox.
  await page.reload();
  await page.evaluate(openPanel);
  await page.mouse.click(...await page.evaluate(() => {
    const r = document.getElementById('sleep-mode-toggle').closest('label').getBoundingClientRect();
    return [r.left + 8, r.top + 13];
  }));
  assert.equal(await page.evaluate(() => document.getElementById('sleep-mode-toggle').checked), true);
});

test('editor dialog', async () => {
  await checkCases(ctx.page, [
    { name: 'backdrop hidden', sel: '#alarm-modal', expect: { display: 'none' } },
    { name: 'backdrop', setup: openEditor, sel: '#alarm-modal', expect: { display: 'flex', position: 'fixed', top: '0px', left: '0px', 'z-index': '1000', 'background-color': 'rgba(0, 0, 0, 0.8)', 'backdrop-filter': 'blur(5px)', 'justify-content': 'center', 'align-items': 'center' } },
    { name: 'dialog', setup: openEditor, sel: '.modal-content', expect: { 'max-width': '380px', width: '380px', 'border-top-left-radius': '12px', 'border-top': LINE, 'overflow-x': 'hidden', 'background-image': /linear-gradient\(rgb\(45, 55, 72\) 0%, rgb\(26, 32, 44\) 100%\)/ } },
    { name: 'header', setup: openEditor, sel: '.modal-header', expect: { display: 'flex', 'justify-content': 'space-between', 'padding-top': '15px', 'padding-left': '20px', 'background-color': 'rgba(0, 0, 0, 0.2)', 'border-bottom': LINE } },
    { name: 'title', setup: openEditor, sel: '#modal-title', expect: { 'font-size': '16px', 'font-weight': '500' } },
    { name: 'close', setup: openEditor, sel: '#close-modal', expect: { 'background-color': 'rgba(0, 0, 0, 0)', 'border-top-style': 'none', color: DIM, 'font-size': '24px', 'line-height': '24px', cursor: 'pointer', 'transition-property': 'color', 'transition-duration': '0.2s' } },
    { name: 'form', setup: openEditor, sel: '#alarm-form', expect: { 'padding-top': '20px', 'padding-left': '20px' } },
    { name: 'group', setup: openEditor, sel: '.form-group', expect: { 'margin-bottom': '12px' } },
    { name: 'caption', setup: openEditor, sel: 'label[for="alarm-label"]', expect: { display: 'block', 'margin-bottom': '6px', color: DIM, 'font-size': '12px', 'text-transform': 'uppercase', 'letter-spacing': '0.5px' } },
    { name: 'time field', setup: openEditor, sel: '#alarm-time', expect: { 'padding-top': '10px', 'padding-left': '15px', 'background-color': 'rgba(0, 0, 0, 0.3)', 'border-top': LINE, 'border-top-left-radius': '8px', color: 'rgb(79, 195, 247)', 'font-family': /^"?Orbitron"?, monospace$/, 'font-size': '32px', 'text-align': 'center', width: '338px' } },
    { name: 'label field', setup: openEditor, sel: '#alarm-label', expect: { 'padding-top': '10px', 'padding-left': '12px', 'border-top-left-radius': '6px', color: LIGHT, 'font-size': '14px', width: '338px' } },
    { name: 'type selector', setup: openEditor, sel: '.repeat-type-selector', expect: { display: 'flex', 'border-top-left-radius': '6px', 'overflow-x': 'hidden', 'border-top': LINE } },
    { name: 'type chosen', setup: openEditor, sel: '.repeat-type-btn.active', expect: { 'background-color': BLUE, color: 'rgb(255, 255, 255)', 'border-right': LINE, 'font-size': '13px', 'font-weight': '600', 'padding-top': '8px' } },
    { name: 'type other', setup: openEditor, sel: '.repeat-type-btn:not(.active)', expect: { 'background-color': 'rgba(0, 0, 0, 0.3)', color: DIM, 'border-right-style': 'none' } },
    { name: 'day row', setup: openEditor, sel: '.weekdays-selector', expect: { display: 'flex', 'column-gap': '6px' } },
    { name: 'day tile', setup: openEditor, sel: '.weekday-checkbox', expect: { height: '36px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', 'border-top-left-radius': '6px', 'background-color': 'rgba(0, 0, 0, 0.3)', 'border-top': LINE, cursor: 'pointer', 'font-size': '12px', 'font-weight': '600', color: DIM, 'text-transform': 'uppercase', 'margin-bottom': '6px' } },
    { name: 'day checkbox out of flow', setup: openEditor, sel: '.weekday-checkbox input', expect: { position: 'absolute', opacity: '0' } },
    { name: 'day tile checked', setup: () => { document.getElementById('alarm-modal').classList.remove('hidden'); document.querySelector('input[value="mi"]').checked = true; }, sel: 'label:has(> input[value="mi"])', expect: { 'background-color': BLUE, 'border-top-color': BLUE, color: 'rgb(10, 22, 40)' } },
    { name: 'sound row', setup: openEditor, sel: '.sound-selector', expect: { display: 'flex', 'column-gap': '10px' } },
    { name: 'preview', setup: openEditor, sel: '#preview-sound', expect: { width: '40px', 'background-color': 'rgba(255, 255, 255, 0.1)', 'border-top': '1px solid rgba(255, 255, 255, 0.2)', color: 'rgb(255, 255, 255)', cursor: 'pointer' } },
    { name: 'volume row', setup: openEditor, sel: '.volume-fade-control', expect: { display: 'flex', 'align-items': 'center', 'column-gap': '15px' } },
    { name: 'volume range', setup: openEditor, sel: '#volume-slider', expect: { appearance: 'none', height: '6px', 'background-color': 'rgba(255, 255, 255, 0.1)', 'flex-grow': '1' } },
    { name: 'fade label', setup: openEditor, sel: '.fade-checkbox', expect: { display: 'flex', 'column-gap': '6px', cursor: 'pointer', 'font-size': '13px', 'white-space': 'nowrap', color: DIM, 'text-transform': 'uppercase' } },
    { name: 'fade box', setup: openEditor, sel: '#fade-enabled', expect: { width: '16px', height: '16px', 'accent-color': BLUE } },
    { name: 'snooze group', setup: openEditor, sel: '.snooze-group', expect: { display: 'flex', 'justify-content': 'space-between', 'align-items': 'center' } },
    { name: 'snooze label', setup: openEditor, sel: '.snooze-label', expect: { display: 'flex', 'column-gap': '8px', cursor: 'pointer' } },
    { name: 'minutes field', setup: openEditor, sel: '#snooze-duration', expect: { width: '50px', 'padding-top': '6px', 'padding-left': '8px', 'border-top-left-radius': '4px', color: LIGHT, 'text-align': 'center', 'font-size': '14px' } },
    { name: 'minutes unit', setup: openEditor, sel: '.snooze-duration-control span', expect: { color: DIM, 'font-size': '13px' } },
    { name: 'action row', setup: openEditor, sel: '.form-actions', expect: { display: 'flex', 'column-gap': '10px', 'margin-top': '14px', 'padding-top': '14px', 'border-top': LINE } },
    { name: 'save', setup: openEditor, sel: '#save-alarm', expect: { 'flex-grow': '1', 'padding-top': '12px', 'background-color': BLUE, 'border-top-left-radius': '8px', color: 'rgb(255, 255, 255)', 'font-size': '14px', 'font-weight': '500' } },
    { name: 'delete hidden', setup: openEditor, sel: '#delete-alarm', expect: { display: 'none' } },
    { name: 'delete shown', setup: () => { document.getElementById('alarm-modal').classList.remove('hidden'); document.getElementById('delete-alarm').classList.remove('hidden'); }, sel: '#delete-alarm', expect: { display: 'block', 'padding-top': '12px', 'padding-left': '20px', 'background-color': 'rgba(0, 0, 0, 0)', 'border-top': '1px solid rgb(239, 83, 80)', color: 'rgb(239, 83, 80)' } },
  ]);
});

test('a field focused by keyboard shows a blue border and the amber focus ring', async () => {
  const { page } = ctx;
  for (const sel of ['#alarm-time', '#alarm-label', '#alarm-sound', '#snooze-duration']) {
    await page.reload();
    await page.evaluate(openEditor);
    await page.addStyleTag({ content: '* { transition: none !important; }' });
    await page.focus(sel);
    assert.deepEqual(await computed(page, sel, ['outline-style', 'border-top-color']), { 'outline-style': 'solid', 'border-top-color': BLUE }, sel);
  }
});

test('pointer states in the panel and editor', async () => {
  const { page } = ctx;
  const cases = [
    // [set-up, hovered element, expected]
    [openPanel, '#add-alarm-btn', { 'background-color': 'rgb(25, 118, 210)', transform: 'matrix(1, 0, 0, 1, 0, -1)' }],
    [addRows, '.alarm-item', { 'border-top-color': BLUE, 'background-color': 'rgba(0, 30, 60, 0.8)' }],
    [openPanel, '#install-helper-btn', { 'background-color': 'rgba(255, 149, 0, 0.3)' }],
    [() => { document.querySelector('.settings-panel').classList.add('visible'); document.getElementById('install-helper-btn').className = 'btn-helper-uninstall'; }, '#install-helper-btn', { 'background-color': 'rgba(255, 69, 58, 0.25)' }],
    [openEditor, '#close-modal', { color: 'rgb(255, 255, 255)' }],
    [openEditor, '.repeat-type-btn:not(.active)', { 'background-color': 'rgba(255, 255, 255, 0.05)' }],
    [openEditor, '.repeat-type-btn.active', { 'background-color': BLUE }],
    [openEditor, '#preview-sound', { 'background-color': BLUE }],
    [openEditor, '#save-alarm', { 'background-color': 'rgb(25, 118, 210)' }],
    [() => { document.getElementById('alarm-modal').classList.remove('hidden'); document.getElementById('delete-alarm').classList.remove('hidden'); }, '#delete-alarm', { 'background-color': 'rgb(239, 83, 80)', color: 'rgb(255, 255, 255)' }],
  ];
  for (const [setup, sel, want] of cases) {
    await page.reload();
    await page.evaluate(setup);
    await page.addStyleTag({ content: '* { transition: none !important; }' });
    await page.hover(sel);
    assert.deepEqual(await computed(page, sel, Object.keys(want)), want, sel);
  }
});
