'use strict';
// Geometry of the page and screenshots of its main states. Screenshots land
// in the test artifacts' screenshots/ folder for a person to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { openStylePage, rect, screenshot } = require('./support/style-page.js');

let ctx;
test.before(async () => { ctx = await openStylePage(); });
test.after(async () => { await ctx.close(); });

const setTime = (hhmm) => ctx.page.evaluate((t) => {
  ['hour1', 'hour2', 'min1', 'min2'].forEach((id, i) => { document.getElementById(id).textContent = t.replace(':', '')[i]; });
}, hhmm);

test('the page shrinks to the 690 px face', async () => {
  await ctx.page.reload();
  const body = await rect(ctx.page, 'body');
  const face = await rect(ctx.page, '.alarm-clock');
  const container = await rect(ctx.page, '.app-container');
  assert.equal(body.width, 690);
  assert.equal(container.width, 690);
  assert.equal(body.height, face.height, 'as tall as the face');
  for (const side of ['.wood-frame.left', '.wood-frame.right']) {
    assert.equal((await rect(ctx.page, side)).height, face.height, `${side} stretches to the body`);
  }
  // The screws sit 20 px in from the panel's ends, centred across it.
  const screws = await ctx.page.evaluate(() => {
    const panel = document.querySelector('.wood-frame.right');
    const before = getComputedStyle(panel, '::before');
    return { left: parseFloat(before.left) + parseFloat(before.marginLeft), width: parseFloat(before.width) };
  });
  assert.equal(screws.left + screws.width / 2, 35 / 2);
});

test('digit cells are fixed: "1" as wide as "8", and the colon holds still', async () => {
  await ctx.page.reload();
  await setTime('11:11');
  const one = await rect(ctx.page, '#hour1');
  await setTime('88:88');
  const eight = await rect(ctx.page, '#hour1');
  assert.equal(one.width, 95);
  assert.equal(eight.width, 95);
  await setTime('19:59');
  const colonBefore = await rect(ctx.page, '.colon');
  const minBefore = await rect(ctx.page, '#min2');
  await setTime('20:00');
  assert.deepEqual(await rect(ctx.page, '.colon'), colonBefore);
  assert.deepEqual(await rect(ctx.page, '#min2'), minBefore);
  // The colon is lifted 15 px above the digits' centre line.
  const digit = await rect(ctx.page, '#hour2');
  const colon = await rect(ctx.page, '.colon');
  assert.equal((digit.y + digit.height / 2) - (colon.y + colon.height / 2), 15);
});

test('12-hour mode puts AM/PM right of the minutes and re-centres the row', async () => {
  await ctx.page.reload();
  const plain = await rect(ctx.page, '#hour1');
  await ctx.page.evaluate(() => document.querySelector('.ampm-indicator').classList.add('visible'));
  const hour = await rect(ctx.page, '#hour1');
  const minute = await rect(ctx.page, '#min2');
  const ampm = await rect(ctx.page, '.ampm-indicator');
  const row = await ctx.page.evaluate(() => {
    const r = document.querySelector('.time-display').getBoundingClientRect();
    return { left: r.left + 40, right: r.right - 40 };
  });
  assert.ok(hour.x < plain.x, 'the digits move left to make room');
  assert.equal(ampm.x, minute.right + 8 + 20, 'after the minutes: 8 px gap + 20 px margin');
  assert.ok(Math.abs((hour.x - row.left) - (row.right - ampm.right)) <= 1, 're-centred as a whole');
});

test('the settings panel sits 50 px / 35 px inside the container', async () => {
  await ctx.page.reload();
  await ctx.page.evaluate(() => document.querySelector('.settings-panel').classList.add('visible'));
  const c = await rect(ctx.page, '.app-container');
  const p = await rect(ctx.page, '.settings-panel');
  assert.deepEqual(
    [p.y - c.y, c.bottom - p.bottom, p.x - c.x, c.right - p.right, p.width],
    [50, 50, 35, 35, c.width - 70],
  );
});

test('layers: overlay above editor above panel above face', async () => {
  const { page } = ctx;
  await page.reload();
  const topAt = (x, y) => page.evaluate(([x, y]) => {
    const el = document.elementFromPoint(x, y);
    return ['#alarm-notification', '#alarm-modal', '.settings-panel', '.alarm-clock']
      .find((sel) => el && el.closest(sel)) || null;
  }, [x, y]);
  const steps = [
    [() => {}, '.alarm-clock'],
    [() => document.querySelector('.settings-panel').classList.add('visible'), '.settings-panel'],
    [() => document.getElementById('alarm-modal').classList.remove('hidden'), '#alarm-modal'],
    [() => document.getElementById('alarm-notification').classList.remove('hidden'), '#alarm-notification'],
  ];
  // The centre of the face lies under all four regions once they are shown.
  for (const [show, expected] of steps) {
    await page.evaluate(show);
    assert.equal(await topAt(345, 180), expected);
  }
});

test('the editor fits the window and Save fills the row when Delete is hidden', async () => {
  await ctx.page.reload();
  await ctx.page.evaluate(() => document.getElementById('alarm-modal').classList.remove('hidden'));
  const dialog = await rect(ctx.page, '.modal-content');
  assert.ok(dialog.y >= 0 && dialog.bottom <= 650, `dialog ${dialog.y}..${dialog.bottom} inside the window`);
  const overflow = await ctx.page.evaluate(() => {
    const content = document.querySelector('.modal-content');
    return content.scrollHeight - content.clientHeight;
  });
  assert.equal(overflow, 0, 'the whole form, Save included, shows without scrolling');
  const row = await ctx.page.evaluate(() => document.querySelector('.form-actions').clientWidth);
  assert.equal((await rect(ctx.page, '#save-alarm')).width, row);
  await ctx.page.evaluate(() => document.getElementById('delete-alarm').classList.remove('hidden'));
  const del = await rect(ctx.page, '#delete-alarm');
  const save = await rect(ctx.page, '#save-alarm');
  assert.equal(del.width + 10 + save.width, row);
  // Seven equal day tiles.
  const tiles = await ctx.page.evaluate(() => [...document.querySelectorAll('.weekday-checkbox')].map((l) => l.getBoundingClientRect().width));
  assert.equal(tiles.length, 7);
  assert.ok(Math.max(...tiles) - Math.min(...tiles) < 0.5, `tile widths ${tiles}`);
});

// Mean brightness (0..1) of a region of a PNG, and one pixel's alpha, by ImageMagick.
function meanOf(file, [x, y, w, h]) {
  return Number(execFileSync('convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:']).toString());
}
function alphaAt(file, x, y) {
  return Number(execFileSync('convert', [file, '-format', `%[fx:p{${x},${y}}.a]`, 'info:']).toString());
}

test('screenshots of the main states', async () => {
  const { page } = ctx;
  const shots = {};
  const states = [
    ['face', () => {}],
    ['face-12h', () => {
      document.querySelector('.ampm-indicator').classList.add('visible');
      document.getElementById('time-format-btn').classList.add('active-12h');
      document.getElementById('format-label').textContent = '12H';
    }],
    ['panel-open', () => {
      document.querySelector('.settings-panel').classList.add('visible');
      document.getElementById('sleep-mode-options').classList.add('visible');
      document.getElementById('alarms-list').innerHTML = `<div class="alarm-item"><div class="alarm-info">
        <div class="alarm-time-display">06:45<span class="badge-once">Once</span></div><div class="alarm-details">Work</div>
        <div class="alarm-days-mini"><span>S</span><span class="active">M</span><span>T</span><span>W</span><span>T</span><span>F</span><span>S</span></div>
        </div><label class="toggle-switch"><input type="checkbox" class="alarm-toggle" checked><span class="toggle-slider"></span></label></div>`;
    }],
    ['editor', () => {
      document.getElementById('alarm-modal').classList.remove('hidden');
      document.querySelector('input[value="mo"]').checked = true;
    }],
    ['ringing', () => document.getElementById('alarm-notification').classList.remove('hidden')],
    ['sleep-dimmed', () => {
      document.documentElement.style.setProperty('--sleep-brightness', '0.2');
      document.body.classList.add('sleep-mode-active');
    }],
  ];
  for (const [name, setup] of states) {
    await page.reload();
    await page.evaluate(() => {
      document.querySelector('[data-day="mo"]').classList.add('active');
      ['hour1', 'hour2', 'min1', 'min2'].forEach((id, i) => { document.getElementById(id).textContent = '0715'[i]; });
      const next = document.getElementById('next-alarm-text');
      next.textContent = 'MON, 06:45';
      next.classList.add('alarm-set');
    });
    await page.evaluate(setup);
    await page.evaluate(() => {
      for (const a of document.getAnimations()) if (a instanceof CSSTransition) a.finish();
    });
    shots[name] = await screenshot(page, name);
  }
  // The page paints nothing outside the face: below it the window shows through.
  assert.equal(alphaAt(shots.face, 345, 600), 0);
  assert.equal(alphaAt(shots.face, 345, 200), 1);
  // Dimmed to a fifth: the face is much darker, and still drawn.
  const faceArea = [40, 50, 610, 300];
  const bright = meanOf(shots.face, faceArea);
  const dimmed = meanOf(shots['sleep-dimmed'], faceArea);
  assert.ok(dimmed < bright * 0.35 && dimmed > 0, `dimmed ${dimmed} vs ${bright}`);
});
