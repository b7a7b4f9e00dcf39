'use strict';
// Computed look of the clock face, the ringing overlay, sleep dimming and
// the narrow-window rule, element by element and state by state.
const test = require('node:test');
const assert = require('node:assert/strict');
const { openStylePage, computed, checkCases: checkStyles } = require('./support/style-page.js');

const DIGIT = 'rgb(79, 195, 247)';
const GLOW = 'rgb(0, 188, 212)';
const DIM = 'rgb(96, 125, 139)';

let ctx;
test.before(async () => { ctx = await openStylePage(); });
test.after(async () => { await ctx.close(); });

const checkCases = (cases) => checkStyles(ctx.page, cases);

test('palette is declared on the root and --sleep-brightness is left undeclared', async () => {
  const palette = {
    '--clock-bg': '#0a1628',
    '--wood-light': '#c9a66b',
    '--wood-dark': '#8b6914',
    '--wood-grain': '#a67c3d',
    '--digit-color': '#4fc3f7',
    '--digit-glow': '#00bcd4',
    '--digit-dim': '#1a3a4a',
    '--text-light': '#e0e0e0',
    '--text-dim': '#607d8b',
    '--accent-blue': '#2196f3',
    '--accent-green': '#4caf50',
    '--sleep-brightness': '',
  };
  const got = await computed(ctx.page, ':root', Object.keys(palette));
  for (const [name, value] of Object.entries(palette)) assert.equal(got[name].trim(), value, name);
  const gradient = await computed(ctx.page, ':root', ['--clock-bg-gradient']);
  assert.match(gradient['--clock-bg-gradient'], /linear-gradient\(180deg, #0d1f3c 0%, #071222 100%\)/);
});

test('page frame: transparent, unscrollable, shrink-wrapped', async () => {
  await checkCases([
    // Another rule painting the root or body must lose against the frame.
    {
      name: 'forced transparency',
      setup: () => {
        const s = document.createElement('style');
        s.textContent = 'html, body { background: red; }';
        document.head.append(s);
      },
      sel: 'body',
      expect: { 'background-color': 'rgba(0, 0, 0, 0)', 'overflow-x': 'hidden', 'overflow-y': 'hidden', display: 'inline-block' },
    },
    { name: 'root', sel: 'html', expect: { 'background-color': 'rgba(0, 0, 0, 0)', 'overflow-y': 'hidden' } },
    { name: 'container', sel: '.app-container', expect: { display: 'inline-block', position: 'relative' } },
    { name: 'body text', sel: 'body', expect: { color: 'rgb(224, 224, 224)', 'font-family': /^-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif$/ } },
    { name: 'zero default margins', sel: '.settings-header h3', expect: { 'margin-top': '0px', 'margin-bottom': '0px' } },
    { name: 'border-box sizing', sel: '.clock-body', expect: { 'box-sizing': 'border-box' } },
  ]);
});

test('clock face elements', async () => {
  await checkCases([
    { name: 'face row', sel: '.alarm-clock', expect: { display: 'flex', filter: 'none' } },
    { name: 'left panel', sel: '.wood-frame.left', expect: { width: '35px', 'border-top-left-radius': '12px', 'border-bottom-left-radius': '12px', 'border-top-right-radius': '0px', 'border-bottom-right-radius': '0px', 'background-image': /linear-gradient\(90deg, rgb\(139, 105, 20\) 0%, rgb\(201, 166, 107\) 30%, rgb\(166, 124, 61\) 50%, rgb\(201, 166, 107\) 70%, rgb\(139, 105, 20\) 100%\)/ } },
    { name: 'right panel', sel: '.wood-frame.right', expect: { 'border-top-right-radius': '12px', 'border-bottom-right-radius': '12px', 'border-top-left-radius': '0px' } },
    { name: 'top screw', sel: '.wood-frame.left', pseudo: '::before', expect: { width: '10px', height: '10px', top: '20px', 'border-top-left-radius': '50%', 'background-image': /radial-gradient\(.*rgb\(136, 136, 136\) 0%, rgb\(68, 68, 68\) 50%, rgb\(34, 34, 34\) 100%\)/, 'box-shadow': /rgba\(255, 255, 255, 0\.3\) 0px 1px 2px 0px inset, rgba\(0, 0, 0, 0\.5\) 0px -1px 2px 0px inset/ } },
    { name: 'bottom screw', sel: '.wood-frame.right', pseudo: '::after', expect: { bottom: '20px', width: '10px' } },
    { name: 'body', sel: '.clock-body', expect: { width: '620px', 'border-top': '1px solid rgb(26, 48, 80)', 'background-image': /linear-gradient\(rgb\(13, 31, 60\) 0%, rgb\(7, 18, 34\) 100%\)/ } },
    { name: 'title bar', sel: '.title-bar', expect: { 'padding-top': '10px', 'padding-left': '20px', 'text-align': 'center', 'border-bottom': '1px solid rgb(26, 48, 80)', 'background-image': /linear-gradient\(rgb\(74, 85, 104\) 0%, rgb\(45, 55, 72\) 100%\)/ } },
    { name: 'title', sel: '.title', expect: { 'font-size': '18px', 'font-weight': '500', color: 'rgb(226, 232, 240)', 'letter-spacing': '0.5px', 'text-shadow': 'rgba(0, 0, 0, 0.5) 0px 1px 2px' } },
    { name: 'weekday strip', sel: '.weekdays-display', expect: { display: 'flex', 'justify-content': 'center', 'column-gap': '30px', 'padding-top': '20px', 'padding-left': '30px', 'padding-bottom': '15px' } },
    { name: 'weekday unlit', sel: '.weekday-item', expect: { 'font-size': '16px', 'font-weight': '600', 'text-transform': 'uppercase', 'letter-spacing': '1px', color: DIM, 'text-shadow': 'none', 'transition-duration': '0.3s' } },
    { name: 'weekday lit', setup: () => document.querySelector('[data-day="mi"]').classList.add('active'), sel: '[data-day="mi"]', expect: { color: DIGIT, 'text-shadow': `${GLOW} 0px 0px 10px` } },
    { name: 'time row', sel: '.time-display', expect: { display: 'flex', 'justify-content': 'center', 'align-items': 'center', 'column-gap': '8px', 'padding-top': '30px', 'padding-left': '40px', 'padding-bottom': '40px' } },
    { name: 'digit group', sel: '.digit-group.hours', expect: { display: 'flex', 'column-gap': '5px' } },
    { name: 'digit', sel: '#min2', expect: { 'font-family': /^"?Orbitron"?, "SF Mono", monospace$/, 'font-weight': '700', 'font-size': '130px', 'line-height': '130px', width: '95px', 'text-align': 'center', color: DIGIT, 'text-shadow': `${GLOW} 0px 0px 20px, ${GLOW} 0px 0px 40px, rgba(0, 188, 212, 0.3) 0px 0px 60px` } },
    { name: 'unlit 8', sel: '#min2', pseudo: '::before', expect: { content: '"8"', color: 'rgb(26, 58, 74)', opacity: '0.3', 'text-shadow': 'none', 'font-size': '130px', width: '95px', 'z-index': '-1' } },
    { name: 'colon', sel: '.colon', expect: { 'flex-direction': 'column', 'row-gap': '35px', 'padding-left': '12px', 'padding-right': '12px', top: '-15px' } },
    { name: 'colon dot', sel: '.dot', expect: { width: '18px', height: '18px', 'border-top-left-radius': '2px', 'background-color': DIGIT, 'box-shadow': `${GLOW} 0px 0px 15px 0px`, 'animation-name': 'blink', 'animation-duration': '1s', 'animation-iteration-count': 'infinite' } },
    { name: 'AM/PM absent', sel: '.ampm-indicator', expect: { display: 'none' } },
    { name: 'AM/PM shown', setup: () => document.querySelector('.ampm-indicator').classList.add('visible'), sel: '.ampm-indicator', expect: { display: 'flex', 'flex-direction': 'column', 'row-gap': '12px', 'margin-left': '20px', 'padding-top': '15px', 'padding-bottom': '15px' } },
    { name: 'AM unlit', sel: '#am-indicator', expect: { 'font-size': '20px', 'font-weight': '600', color: DIM, 'padding-top': '4px', 'padding-left': '8px', 'border-top-left-radius': '3px', 'background-color': 'rgba(0, 0, 0, 0.3)', 'transition-duration': '0.3s' } },
    { name: 'PM lit', sel: '#pm-indicator', expect: { color: DIGIT, 'background-color': 'rgba(79, 195, 247, 0.15)', 'text-shadow': `${GLOW} 0px 0px 10px` } },
    { name: 'status bar', sel: '.status-bar', expect: { display: 'flex', 'justify-content': 'space-between', 'align-items': 'center', 'padding-top': '18px', 'padding-left': '30px', 'border-top': '1px solid rgb(26, 48, 80)', 'background-image': /linear-gradient\(rgba\(0, 0, 0, 0\.2\) 0%, rgba\(0, 0, 0, 0\.4\) 100%\)/ } },
    { name: 'quiet pill', sel: '#next-alarm-text', expect: { 'font-size': '18px', color: 'rgb(33, 150, 243)', 'background-color': 'rgba(33, 150, 243, 0.15)', 'padding-top': '10px', 'padding-left': '20px', 'border-top-left-radius': '25px', 'box-shadow': 'none' } },
    { name: 'lit pill', setup: () => document.getElementById('next-alarm-text').classList.add('alarm-set'), sel: '#next-alarm-text', expect: { color: 'rgb(10, 22, 40)', 'background-color': DIGIT, 'font-weight': '600', 'box-shadow': `${GLOW} 0px 0px 15px 0px, ${GLOW} 0px 0px 30px 0px` } },
    { name: 'controls', sel: '.status-controls', expect: { display: 'flex', 'column-gap': '10px', 'align-items': 'center' } },
    { name: 'format button', sel: '#time-format-btn', expect: { 'background-color': 'rgba(255, 255, 255, 0.1)', 'border-top': '1px solid rgba(255, 255, 255, 0.2)', color: 'rgb(136, 153, 170)', 'padding-top': '8px', 'padding-left': '12px', 'border-top-left-radius': '6px', 'font-size': '13px', 'font-weight': '600', cursor: 'pointer', 'transition-duration': '0.2s', 'font-family': /^-apple-system/ } },
    { name: 'format button 12h', setup: () => document.getElementById('time-format-btn').classList.add('active-12h'), sel: '#time-format-btn', expect: { 'background-color': 'rgba(79, 195, 247, 0.2)', 'border-top-color': DIGIT, color: DIGIT } },
    { name: 'settings button', sel: '#settings-btn', expect: { width: '36px', height: '36px', 'border-top-left-radius': '50%', 'background-color': 'rgba(255, 255, 255, 0.1)', color: 'rgb(136, 153, 170)', cursor: 'pointer', 'transition-duration': '0.2s' } },
    { name: 'quit icon', sel: '#quit-btn svg', expect: { width: '18px', height: '18px' } },
  ]);
});

test('pointer states of the face buttons', async () => {
  const cases = [
    ['#time-format-btn', { 'background-color': 'rgba(255, 255, 255, 0.15)', color: 'rgb(224, 224, 224)' }],
    ['#settings-btn', { 'background-color': 'rgba(255, 255, 255, 0.2)', color: 'rgb(170, 187, 204)' }],
    ['#quit-btn', { 'background-color': 'rgba(244, 67, 54, 0.2)', 'border-top-color': 'rgba(244, 67, 54, 0.6)', color: 'rgb(255, 107, 107)' }],
  ];
  const { page } = ctx;
  for (const [sel, want] of cases) {
    await page.reload();
    // Transitions would leave the hovered value half-way; the end state is what is specified.
    await page.addStyleTag({ content: '* { transition: none !important; }' });
    await page.hover(sel);
    const got = await computed(page, sel, Object.keys(want));
    assert.deepEqual(got, want, sel);
  }
  await page.reload();
  await page.evaluate(() => document.getElementById('alarm-notification').classList.remove('hidden'));
  // A shaking target is never "stable" for the pointer; hold it still.
  await page.addStyleTag({ content: '* { transition: none !important; } .ringing { animation: none !important; }' });
  for (const sel of ['#snooze-btn', '#dismiss-btn']) {
    await page.hover(sel);
    assert.equal((await computed(page, sel, ['transform'])).transform, 'matrix(1.05, 0, 0, 1.05, 0, 0)', sel);
  }
});

test('ringing overlay', async () => {
  const show = () => document.getElementById('alarm-notification').classList.remove('hidden');
  await checkCases([
    { name: 'hidden at load', sel: '#alarm-notification', expect: { display: 'none' } },
    { name: 'shown', setup: show, sel: '#alarm-notification', expect: { display: 'flex', position: 'fixed', top: '0px', left: '0px', right: '0px', bottom: '0px', 'z-index': '2000', 'justify-content': 'center', 'align-items': 'center', 'background-color': 'rgba(0, 0, 0, 0)' } },
    { name: 'shaking clock', setup: show, sel: '.alarm-clock.ringing', expect: { 'animation-name': 'shake', 'animation-duration': '0.5s', 'animation-iteration-count': 'infinite' } },
    { name: 'ringing body', setup: show, sel: '.alarm-clock.ringing .clock-body', expect: { width: '620px' } },
    { name: 'ringing display', setup: show, sel: '.alarm-ringing-display', expect: { 'text-align': 'center', 'padding-top': '40px', 'padding-left': '30px' } },
    { name: 'ringing time', setup: show, sel: '#alarm-display-time', expect: { 'font-family': /^"?Orbitron"?, monospace$/, 'font-weight': '400', 'font-size': '72px', color: DIGIT, 'text-shadow': `${GLOW} 0px 0px 30px`, 'animation-name': 'pulse', 'animation-duration': '1s', 'animation-iteration-count': 'infinite' } },
    { name: 'ringing label', setup: show, sel: '#alarm-display-label', expect: { 'font-size': '18px', color: DIM, 'margin-top': '10px' } },
    { name: 'action row', setup: show, sel: '.alarm-actions', expect: { display: 'flex', 'justify-content': 'center', 'column-gap': '15px', 'padding-top': '20px', 'background-color': 'rgba(0, 0, 0, 0.3)' } },
    { name: 'snooze', setup: show, sel: '#snooze-btn', expect: { 'padding-top': '15px', 'padding-left': '35px', 'border-top-style': 'none', 'border-top-left-radius': '8px', 'font-size': '16px', 'font-weight': '500', color: 'rgb(255, 255, 255)', cursor: 'pointer', 'transition-duration': '0.2s', 'background-image': /linear-gradient\(rgb\(255, 152, 0\) 0%, rgb\(245, 124, 0\) 100%\)/ } },
    { name: 'stop', setup: show, sel: '#dismiss-btn', expect: { 'background-image': /linear-gradient\(rgb\(76, 175, 80\) 0%, rgb\(56, 142, 60\) 100%\)/ } },
  ]);
});

test('visible and hidden act only where they are defined', async () => {
  const { page } = ctx;
  await page.reload();
  const shown = await page.evaluate(() => {
    const probes = ['#clock-body', '.title', '#settings-btn', '.status-bar', '#wake-helper-section', '#save-alarm', '.alarm-clock'];
    return probes.map((sel) => {
      const el = document.querySelector(sel);
      const before = getComputedStyle(el).display;
      el.classList.add('hidden');
      const withHidden = getComputedStyle(el).display;
      el.classList.remove('hidden');
      return [sel, before, withHidden];
    });
  });
  for (const [sel, before, withHidden] of shown) assert.equal(withHidden, before, `hidden on ${sel}`);
  // `visible` must not reveal an element kept hidden some other way.
  const info = await page.evaluate(() => {
    const el = document.getElementById('wake-helper-info');
    el.classList.add('visible');
    return getComputedStyle(el).display;
  });
  assert.equal(info, 'none');
});

test('blink, shake and pulse look as keyed, sampled through the cycle', async () => {
  const { page } = ctx;
  await page.reload();
  await page.evaluate(() => document.getElementById('alarm-notification').classList.remove('hidden'));
  // Sample each running CSS animation against the plainly written keyframes,
  // both paused at the same instants: the stylesheet may express the blink
  // differently, but a person must see the same values. The ringing
  // animations are held frames: at each frame's start they show the eased
  // curve's value there and hold it until the next frame.
  const result = await page.evaluate(() => {
    const reference = {
      blink: [
        { offset: 0, opacity: 1 }, { offset: 0.5, opacity: 1 },
        { offset: 0.51, opacity: 0.3 }, { offset: 1, opacity: 0.3 },
      ],
      pulse: [{ offset: 0, opacity: 1 }, { offset: 0.5, opacity: 0.7 }, { offset: 1, opacity: 1 }],
      shake: [
        { offset: 0, transform: 'translateX(0) rotate(0deg)' },
        { offset: 0.25, transform: 'translateX(-5px) rotate(-1deg)' },
        { offset: 0.75, transform: 'translateX(5px) rotate(1deg)' },
        { offset: 1, transform: 'translateX(0) rotate(0deg)' },
      ],
    };
    const targets = { blink: '.dot', pulse: '#alarm-display-time', shake: '.alarm-clock.ringing' };
    const property = { blink: 'opacity', pulse: 'opacity', shake: 'transform' };
    const durations = { blink: 1000, pulse: 1000, shake: 500 };
    // Frame length as a share of the cycle: an eighth of a second.
    const frame = { blink: 0, pulse: 1 / 8, shake: 1 / 4 };
    const out = [];
    for (const name of Object.keys(reference)) {
      const el = document.querySelector(targets[name]);
      const anim = el.getAnimations().find((a) => a.animationName === name);
      anim.pause();
      const twin = document.createElement('div');
      document.body.append(twin);
      const ref = twin.animate(reference[name], { duration: durations[name], iterations: Infinity, easing: 'linear' });
      // CSS keyframe easing applies per segment; set it the same way.
      ref.effect.setKeyframes(reference[name].map((k) => ({ ...k, easing: 'ease' })));
      ref.pause();
      const d = durations[name];
      for (const f of [0, 0.1, 0.125, 0.25, 0.4, 0.499, 0.5, 0.502, 0.505, 0.508, 0.51, 0.6, 0.625, 0.75, 0.875, 0.9, 0.999, 1, 1.3]) {
        anim.currentTime = f * d;
        ref.currentTime = frame[name] ? Math.floor(f / frame[name] + 1e-9) * frame[name] * d : f * d;
        out.push([name, f, getComputedStyle(el)[property[name]], getComputedStyle(twin)[property[name]]]);
      }
      twin.remove();
    }
    return out;
  });
  for (const [name, f, got, want] of result) {
    if (/^[\d.]+$/.test(got)) assert.ok(Math.abs(Number(got) - Number(want)) < 1e-3, `${name} at ${f}: ${got} vs ${want}`);
    else if (/^matrix\(/.test(got) && /^matrix\(/.test(want)) {
      // Held frames carry the curve's value rounded to a thousandth of a px or degree.
      const numbers = (text) => text.slice(7, -1).split(',').map(Number);
      const [g, w] = [numbers(got), numbers(want)];
      assert.ok(g.length === 6 && g.every((v, i) => Math.abs(v - w[i]) < 1e-3), `${name} at ${f}: ${got} vs ${want}`);
    } else assert.equal(got, want, `${name} at ${f}`);
  }
  // And the cycle's shape as a person sees it.
  const at = Object.fromEntries(result.filter((r) => r[0] === 'blink').map((r) => [r[1], Number(r[2])]));
  assert.equal(at[0], 1);
  assert.equal(at[0.499], 1);
  assert.equal(at[0.51], 0.3);
  assert.equal(at[0.999], 0.3);
  assert.ok(at[0.505] < 1 && at[0.505] > 0.3, 'the fall eases between 50 % and 51 %');
});

test('sleep-mode dimming', async () => {
  const { page } = ctx;
  await page.reload();
  await checkCases([
    { name: 'default factor', setup: () => document.body.classList.add('sleep-mode-active'), sel: '.alarm-clock', expect: { filter: 'brightness(0.2)', 'transition-property': 'filter', 'transition-duration': '1s', 'transition-timing-function': 'ease' } },
    { name: 'set factor', setup: () => { document.documentElement.style.setProperty('--sleep-brightness', '0.05'); document.body.classList.add('sleep-mode-active'); }, sel: '.alarm-clock', expect: { filter: 'brightness(0.05)' } },
    { name: 'ringing clock dimmed too', setup: () => { document.documentElement.style.setProperty('--sleep-brightness', '0.05'); document.body.classList.add('sleep-mode-active'); document.getElementById('alarm-notification').classList.remove('hidden'); }, sel: '.alarm-clock.ringing', expect: { filter: 'brightness(0.05)' } },
    { name: 'panel undimmed', setup: () => { document.body.classList.add('sleep-mode-active'); document.querySelector('.settings-panel').classList.add('visible'); }, sel: '.settings-panel', expect: { filter: 'none' } },
    { name: 'editor undimmed', setup: () => { document.body.classList.add('sleep-mode-active'); document.getElementById('alarm-modal').classList.remove('hidden'); }, sel: '#alarm-modal', expect: { filter: 'none' } },
    { name: 'awake: no filter, no transition', sel: '.alarm-clock', expect: { filter: 'none', 'transition-duration': '0s' } },
  ]);

  // Entering darkens through a 1 s transition; leaving brightens at once.
  await page.reload();
  const entering = await page.evaluate(async () => {
    const face = document.querySelector('.alarm-clock');
    getComputedStyle(face).filter; // settle the awake style first
    document.body.classList.add('sleep-mode-active');
    getComputedStyle(face).filter;
    const t = face.getAnimations().find((a) => a.transitionProperty === 'filter');
    return t ? { duration: t.effect.getTiming().duration } : null;
  });
  assert.deepEqual(entering, { duration: 1000 });
  const leaving = await page.evaluate(() => {
    const face = document.querySelector('.alarm-clock');
    document.body.classList.remove('sleep-mode-active');
    return { filter: getComputedStyle(face).filter, running: face.getAnimations().filter((a) => a.transitionProperty === 'filter').length };
  });
  assert.deepEqual(leaving, { filter: 'none', running: 0 });
});

test('narrow-window rule applies at 500 px and not above', async () => {
  const { page } = ctx;
  const probe = () => page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      digitSize: cs('#hour1').fontSize,
      digitCell: cs('#hour1').width,
      dot: `${cs('.dot').width}x${cs('.dot').height}`,
      colonGap: cs('.colon').rowGap,
      weekdayGap: cs('.weekdays-display').columnGap,
      weekdaySize: cs('.weekday-item').fontSize,
      ringingSize: cs('#alarm-display-time').fontSize,
      title: cs('.title').fontSize,
      pill: cs('#next-alarm-text').fontSize,
    };
  });
  try {
    await page.setViewportSize({ width: 500, height: 650 });
    await page.reload();
    assert.deepEqual(await probe(), {
      digitSize: '60px', digitCell: '95px', dot: '8pxx8px', colonGap: '15px',
      weekdayGap: '10px', weekdaySize: '9px', ringingSize: '48px', title: '18px', pill: '18px',
    });
    await page.setViewportSize({ width: 501, height: 650 });
    await page.reload();
    assert.deepEqual(await probe(), {
      digitSize: '130px', digitCell: '95px', dot: '18pxx18px', colonGap: '35px',
      weekdayGap: '30px', weekdaySize: '16px', ringingSize: '72px', title: '18px', pill: '18px',
    });
  } finally {
    await page.setViewportSize({ width: 700, height: 650 });
  }
});
