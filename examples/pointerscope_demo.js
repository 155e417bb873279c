'use strict';
// Cursor inspection on a simulated desktop: a few cursors the system might show (AppKit's standard
// ones, a window's diagonal resize cursor known only by its class, an application's own cursors),
// what pointerscope says of each, and one cursor image written as a PNG file.
const fs = require('node:fs');
const path = require('node:path');

module.exports = async function run({ buildOut, outDir }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const pointerscope = require(path.join(buildOut, 'pointerscope.node'));
  host.reset();

  console.log('Accessibility permission, silently:', pointerscope.checkAccessibilityPermissionsSilently());
  console.log('Cursor type without it:', pointerscope.getCurrentCursorType(),
    JSON.stringify(pointerscope.getCurrentCursorTypeWithHash()));
  host.permissions.set({ accessibility: true });
  console.log('Granted; hasAccessibilityPermissions():', pointerscope.hasAccessibilityPermissions());

  // A 24 x 24 point application cursor at 2x: a ring around its hot spot in the middle.
  const ring = Buffer.alloc(48 * 48 * 4);
  for (let y = 0; y < 48; ++y) {
    for (let x = 0; x < 48; ++x) {
      const r = Math.hypot(x + 0.5 - 24, y + 0.5 - 24);
      if (r < 20 && r > 14) ring.set([20, 120, 230, 255], (y * 48 + x) * 4);
      else if (r <= 2) ring.set([0, 0, 0, 255], (y * 48 + x) * 4);
    }
  }
  const cursors = [
    ['AppKit text cursor', { standard: 'IBeamCursor' }],
    ['AppKit pointing hand', { standard: 'pointingHandCursor' }],
    ['a window corner (class name only)', { width: 16, height: 16, hotSpot: [8, 8], className: '_NSWindowResizeUpLeftCursor' }],
    ['an application ring cursor @2x', { width: 24, height: 24, hotSpot: [12, 12], className: 'RingCursor',
      representations: [{ kind: 'bitmap', scale: 2, pixels: ring }] }],
    ['an application beam', { width: 4, height: 20, hotSpot: [2, 3], className: 'ThinBeam' }],
  ];
  for (const [label, cursor] of cursors) {
    host.cursor.set(cursor);
    const { type, hash } = pointerscope.getCurrentCursorTypeWithHash();
    const info = pointerscope.getCurrentCursorInfo();
    console.log(`  ${label}: type ${type}, hash ${hash}, class ${info.className}, ` +
      `${info.width}x${info.height} pt, hot spot (${info.hotSpotX}, ${info.hotSpotY}) ` +
      `= (${info.hotSpotXPercent.toFixed(2)}, ${info.hotSpotYPercent.toFixed(2)}), ` +
      `${info.isCustomCursor ? `custom, shape says ${info.detectedType}` : 'a standard cursor'}`);
  }

  host.cursor.set(cursors[3][1]);
  const image = pointerscope.getCurrentCursorImage();
  const file = path.join(outDir, 'cursor.png');
  fs.writeFileSync(file, Buffer.from(image.imageData, 'base64'));
  console.log(`Ring cursor image (${image.width}x${image.height} pt, hot spot ${image.hotSpotX},${image.hotSpotY}) ` +
    `written as ${image.format}: ${file}`);

  host.cursor.set({ withoutImage: true });
  console.log('A cursor without an image:', JSON.stringify(pointerscope.getCurrentCursorInfo()),
    JSON.stringify(pointerscope.getCurrentCursorImage()));
  console.log('Permission prompts the system was asked for:', host.permissions.get().accessibilityPrompts);
};
