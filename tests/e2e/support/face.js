'use strict';
// The ringing overlay and the storage notice, seen from outside: how much of
// the place the page's own layout gives them shows their colours.
const fs = require('node:fs');
const path = require('node:path');
const x11 = require('./x11');
const app = require('./app');
const web = require('./web-process');
const { openLayout } = require('./layout');

// The middle of the title bars' grey gradient, and the notice's brown.
const TITLE_GREY = { colour: '#3c4658', fuzz: 8 };
const NOTICE_BROWN = { colour: '#7a4a12', fuzz: 6 };

const showOverlay = () => {
  document.getElementById('alarm-notification').classList.remove('hidden');
  document.getElementById('snooze-btn').style.display = 'block';
};

// The page's boxes, in window pixels: the overlay's title bar and buttons
// (overlay shown), and the face's title bar that the notice covers. The
// overlay's title bar lies over the face's digits, which the face paints
// again when the overlay goes; its buttons lie below the face, where the
// transparent window may keep stale pixels of them.
async function faceBoxes() {
  const layout = await openLayout();
  try {
    const ringing = await layout.boxes(showOverlay, ['#alarm-notification .title-bar', '#snooze-btn', '#dismiss-btn']);
    const idle = await layout.boxes(null, ['.title-bar']);
    return { overlayTitle: ringing['#alarm-notification .title-bar'], snooze: ringing['#snooze-btn'],
      stop: ringing['#dismiss-btn'], title: idle['.title-bar'] };
  } finally {
    await layout.close();
  }
}

// One app window watched from outside.
function watchFace({ display, windowId, boxes, dir }) {
  const g = () => x11.geometry(display, windowId);
  const onScreen = (box) => ({ x: g().x + Math.round(box.x), y: g().y + Math.round(box.y),
    width: Math.round(box.width), height: Math.round(box.height) });
  function share(box, { colour, fuzz }) {
    const file = path.join(dir, `face-${process.pid}-${Date.now()}.png`);
    const region = onScreen(box);
    x11.screenshot(display, region, file);
    try {
      return x11.shareOfColour(file, { x: 0, y: 0, width: region.width, height: region.height }, colour, fuzz);
    } finally {
      fs.rmSync(file, { force: true });
    }
  }
  const overlayShown = () => share(boxes.overlayTitle, TITLE_GREY) > 0.5;
  const overlayAbsent = () => share(boxes.overlayTitle, TITLE_GREY) < 0.05;
  return {
    overlayShown,
    overlayAbsent,
    noticeShown: () => share(boxes.title, NOTICE_BROWN) > 0.6,
    noticeAbsent: () => share(boxes.title, NOTICE_BROWN) < 0.02,
    // Ringing in a live page: the overlay is there and shakes. A frame left
    // over from a page whose process is gone stands still.
    ringingLive: async () => overlayShown() &&
      web.changesWithin(display, onScreen({ x: boxes.overlayTitle.x - 20, y: boxes.overlayTitle.y - 20,
        width: boxes.overlayTitle.width + 40, height: boxes.overlayTitle.height + 40 }), dir, 3000),
    click: (box) => {
      const region = onScreen(box);
      x11.xdotool(display, 'mousemove', region.x + Math.round(region.width / 2), region.y + Math.round(region.height / 2),
        'click', '1');
    },
  };
}

module.exports = { faceBoxes, watchFace };
