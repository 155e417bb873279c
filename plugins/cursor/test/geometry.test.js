'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { host, pointerscope, trustedWorld, pngHeader } = require('./load.js');

test('without permission both answer only "no-permissions"', () => {
  host.reset();
  host.cursor.set({ standard: 'arrowCursor' });
  assert.deepEqual(pointerscope.getCurrentCursorInfo(), { error: 'no-permissions' });
  assert.deepEqual(pointerscope.getCurrentCursorImage(), { error: 'no-permissions' });
});

test('no cursor', () => {
  trustedWorld();
  assert.deepEqual(pointerscope.getCurrentCursorInfo(), { error: 'no-cursor' });
  assert.deepEqual(pointerscope.getCurrentCursorImage(), { error: 'no-cursor' });
});

test('a standard cursor is not custom and reads as "arrow"', () => {
  trustedWorld();
  host.cursor.set({ standard: 'pointingHandCursor' });
  const info = pointerscope.getCurrentCursorInfo();
  assert.equal(info.isCustomCursor, false);
  assert.equal(info.detectedType, 'arrow');
  assert.equal(info.className, 'NSCursor');
});

test('a custom cursor: keys in order, ratios as fractions', () => {
  trustedWorld();
  host.cursor.set({ width: 32, height: 32, hotSpot: [16, 16], className: 'AppCursor' });
  const info = pointerscope.getCurrentCursorInfo();
  assert.deepEqual(Object.entries(info), Object.entries({
    success: true, isCustomCursor: true, detectedType: 'crosshair', className: 'AppCursor', width: 32, height: 32,
    hotSpotX: 16, hotSpotY: 16, hotSpotXPercent: 0.5, hotSpotYPercent: 0.5, aspectRatio: 1,
  }));
  host.cursor.set({ width: 20, height: 40, hotSpot: [5, 30] });
  const tall = pointerscope.getCurrentCursorInfo();
  assert.deepEqual([tall.hotSpotXPercent, tall.hotSpotYPercent, tall.aspectRatio], [0.25, 0.75, 0.5]);
});

test('a cursor without an image, or with an image of no size, reports "no-image" instead of ratios', () => {
  trustedWorld();
  host.cursor.set({ withoutImage: true });
  assert.deepEqual(pointerscope.getCurrentCursorInfo(), { error: 'no-image' });
  assert.deepEqual(pointerscope.getCurrentCursorImage(), { error: 'no-image' });
  host.cursor.set({ width: 0, height: 0, representations: [{ kind: 'custom', color: [0, 0, 0, 255] }] });
  assert.deepEqual(pointerscope.getCurrentCursorInfo(), { error: 'no-image' });
  assert.deepEqual(pointerscope.getCurrentCursorImage(), { error: 'no-bitmap-rep' });
  assert.equal(host.faults.count('NSBitmapImageRep.initWithBitmapDataPlanes'), 0, 'no 0 x 0 bitmap was asked for');
  host.cursor.set({ width: 16, height: 16, representations: [] });
  assert.deepEqual(pointerscope.getCurrentCursorImage(), { error: 'no-bitmap-rep' });
});

test('the first bitmap representation is encoded at its own pixel size; sizes stay in points', () => {
  trustedWorld();
  host.cursor.set({
    width: 32, height: 32, hotSpot: [3, 4],
    representations: [{ kind: 'custom', color: [0, 0, 0, 255] }, { kind: 'bitmap', scale: 2, color: [10, 20, 30, 255] },
      { kind: 'bitmap', scale: 1 }],
  });
  const image = pointerscope.getCurrentCursorImage();
  assert.deepEqual(Object.keys(image), ['success', 'imageData', 'width', 'height', 'hotSpotX', 'hotSpotY', 'format']);
  assert.deepEqual([image.success, image.width, image.height, image.hotSpotX, image.hotSpotY, image.format],
    [true, 32, 32, 3, 4, 'png']);
  assert.match(image.imageData, /^[A-Za-z0-9+/]+={0,2}$/);
  assert.deepEqual(pngHeader(Buffer.from(image.imageData, 'base64')), { width: 64, height: 64, bitDepth: 8, colorType: 6 });
});

test('an image with no bitmap is drawn at its point size rounded, with alpha', () => {
  trustedWorld();
  host.cursor.set({ width: 10.5, height: 7.4, representations: [{ kind: 'custom', color: [0, 0, 0, 128] }] });
  const image = pointerscope.getCurrentCursorImage();
  assert.equal(image.width, 10.5);
  assert.deepEqual(pngHeader(Buffer.from(image.imageData, 'base64')), { width: 11, height: 7, bitDepth: 8, colorType: 6 });
});

test('failures of the image calls become status words', () => {
  trustedWorld();
  const cases = [
    ['NSBitmapImageRep.initWithBitmapDataPlanes', { kind: 'null' }, { error: 'no-bitmap-rep' }],
    ['NSBitmapImageRep.representationUsingType', { kind: 'null' }, { error: 'no-png-data' }],
    ['NSImage.drawInRect', { kind: 'raise', name: 'NSInternalInconsistencyException', reason: 'no focus' },
      { error: 'exception', message: 'no focus' }],
  ];
  for (const [point, fault, expected] of cases) {
    host.cursor.set({ width: 8, height: 8, representations: [{ kind: 'custom' }] });
    host.faults.set(point, fault);
    assert.deepEqual(pointerscope.getCurrentCursorImage(), expected, point);
    host.faults.clear();
  }
  host.faults.set('NSImage.TIFFRepresentation', { kind: 'raise', name: 'NSGenericException', reason: 'broken' });
  assert.deepEqual(pointerscope.getCurrentCursorInfo(), { error: 'exception', message: 'broken' });
  host.faults.clear();
});
