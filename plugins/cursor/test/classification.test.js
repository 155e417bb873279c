'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { host, pointerscope, trustedWorld, djb2 } = require('./load.js');
const { waitFor } = require('../../../scripts/testing/wait-for.js');

const STANDARD = [
  ['arrowCursor', 'arrow'], ['IBeamCursor', 'ibeam'], ['pointingHandCursor', 'pointer'],
  ['crosshairCursor', 'crosshair'], ['openHandCursor', 'grab'], ['closedHandCursor', 'grabbing'],
  ['resizeLeftCursor', 'w-resize'], ['resizeRightCursor', 'e-resize'], ['resizeUpCursor', 'n-resize'],
  ['resizeDownCursor', 's-resize'], ['resizeUpDownCursor', 'ns-resize'], ['resizeLeftRightCursor', 'ew-resize'],
  ['operationNotAllowedCursor', 'not-allowed'], ['dragCopyCursor', 'copy'], ['contextualMenuCursor', 'alias'],
];

test('each standard cursor is classified by its image', () => {
  trustedWorld();
  const hashes = new Set();
  for (const [selector, word] of STANDARD) {
    host.cursor.set({ standard: selector });
    assert.equal(pointerscope.getCurrentCursorType(), word, selector);
    const withHash = pointerscope.getCurrentCursorTypeWithHash();
    assert.deepEqual(withHash, { type: word, hash: djb2(host.cursor.tiff()), success: true }, selector);
    assert.equal(pointerscope.getCurrentCursorClassName(), 'NSCursor');
    hashes.add(withHash.hash);
  }
  assert.equal(hashes.size, STANDARD.length);
});

test('the diagonal resize cursors by class name, in any case; other names go to the shape rules', () => {
  trustedWorld();
  const cases = [
    ['_NSWindowResizeUpLeftCursor', 'nw-resize'], ['rEsIzEuPlEfT', 'nw-resize'],
    ['NSResizeUpRightCursor', 'ne-resize'], ['ResizeDownLeft', 'sw-resize'], ['RESIZE_DOWN_RIGHT', 'se-resize'],
    ['ResizeNorthCursor', 'crosshair'], ['UpLeftCursor', 'crosshair'], ['NSCursor', 'crosshair'],
  ];
  for (const [className, word] of cases) {
    host.cursor.set({ width: 32, height: 32, hotSpot: [16, 16], className });
    assert.equal(pointerscope.getCurrentCursorType(), word, className);
    assert.equal(pointerscope.getCurrentCursorTypeWithHash().type, word, className);
    assert.equal(pointerscope.getCurrentCursorClassName(), className);
  }
});

test('the shape rules and their strict bounds', () => {
  trustedWorld();
  const cases = [
    [32, 32, 16, 16, 'crosshair'], [4, 20, 2, 3, 'ibeam'], [32, 32, 28, 28, 'pointer'], [32, 32, 2, 16, 'ew-resize'],
    [32, 32, 16, 30, 'ns-resize'], [32, 32, 2, 2, 'nw-resize'], [32, 32, 30, 2, 'ne-resize'], [32, 32, 12, 12, 'grab'],
    [32, 32, 0, 10, 'pointer'],
    [10, 10, 4, 5, 'grab'], [100, 100, 41, 50, 'crosshair'],    // hx = 0.4 is not in the middle
    [48, 32, 40, 28, 'nw-resize'], [47, 32, 40, 28, 'pointer'],  // a = 1.5 misses the pointer rule
    [10, 10, 5, 2, 'pointer'], [10, 10, 5, 1.99, 'ns-resize'],  // hy = 0.2 is not near the top edge
    [10, 10, 5, 3, 'pointer'], [10, 10, 5, 3.01, 'grab'],       // nor is 0.3 inside the centre
  ];
  for (const [width, height, x, y, word] of cases) {
    host.cursor.set({ width, height, hotSpot: [x, y] });
    assert.equal(pointerscope.getCurrentCursorType(), word, `${width}x${height} at (${x}, ${y})`);
  }
});

test('the hash is djb2 of the image TIFF, fixed for a fixed image', () => {
  trustedWorld();
  host.cursor.set({ width: 2, height: 2, color: [255, 0, 0, 255] });
  const tiff = host.cursor.tiff();
  assert.equal(tiff.toString('latin1', 0, 4), 'II*\0');
  const result = pointerscope.getCurrentCursorTypeWithHash();
  assert.equal(result.hash, djb2(tiff));
  assert.equal(result.hash, 'e19c2a5b');
  assert.match(result.hash, /^[0-9a-f]{8}$/);
  // One changed pixel changes it.
  host.cursor.set({ width: 2, height: 2, pixels: Buffer.from([255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 254]) });
  assert.notEqual(pointerscope.getCurrentCursorTypeWithHash().hash, 'e19c2a5b');
});

test('without permission nothing is read', () => {
  host.reset();
  host.cursor.set({ standard: 'IBeamCursor' });
  assert.equal(pointerscope.getCurrentCursorType(), 'arrow');
  assert.deepEqual(pointerscope.getCurrentCursorTypeWithHash(), { type: 'arrow', hash: 'no-permissions', success: false });
  assert.equal(pointerscope.getCurrentCursorClassName(), 'no-permissions');
  assert.equal(host.faults.count('NSCursor.currentSystemCursor'), 0);
  assert.equal(host.permissions.get().accessibilityPrompts, 3);
});

test('no cursor, no image, no data and framework exceptions', () => {
  trustedWorld();
  assert.deepEqual(pointerscope.getCurrentCursorTypeWithHash(), { type: 'arrow', hash: 'no-cursor', success: false });
  assert.equal(pointerscope.getCurrentCursorClassName(), 'no-cursor');
  assert.equal(pointerscope.getCurrentCursorType(), 'arrow');

  host.cursor.set({ withoutImage: true, className: 'Blank' });
  assert.deepEqual(pointerscope.getCurrentCursorTypeWithHash(), { type: 'arrow', hash: 'no-image', success: false });
  assert.equal(pointerscope.getCurrentCursorType(), 'arrow');
  assert.equal(pointerscope.getCurrentCursorClassName(), 'Blank');

  host.cursor.set({ width: 16, height: 16, representations: [] });
  assert.deepEqual(pointerscope.getCurrentCursorTypeWithHash(), { type: 'arrow', hash: 'no-data', success: false });

  host.cursor.set({ width: 16, height: 16 });
  host.faults.set('NSImage.TIFFRepresentation', { kind: 'raise', name: 'NSInternalInconsistencyException', reason: 'bad image' });
  host.log.clear();
  assert.deepEqual(pointerscope.getCurrentCursorTypeWithHash(),
    { type: 'arrow', hash: 'exception', success: false, error: 'bad image' });
  assert.equal(pointerscope.getCurrentCursorType(), 'arrow');
  assert.deepEqual(host.log.lines(), ['Error getting cursor type: bad image']);
  host.faults.set('NSCursor.currentSystemCursor', { kind: 'raise', name: 'NSGenericException', reason: 'gone' });
  assert.equal(pointerscope.getCurrentCursorClassName(), 'error');
  host.faults.clear();
});

test('type and hash come from one reading even when the cursor changes during the call', async () => {
  const { Worker } = require('node:worker_threads');
  const { addonPath } = require('./load.js');
  trustedWorld();
  host.cursor.set({ width: 32, height: 32, hotSpot: [16, 16], color: [9, 99, 199, 255] });
  const customHash = djb2(host.cursor.tiff());
  // The Worker's call stops in the standard-cursor table, after it has taken the hash.
  host.faults.set('NSCursor.arrowCursor', { kind: 'hold', times: 1 });
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    parentPort.postMessage(require(${JSON.stringify(addonPath)}).getCurrentCursorTypeWithHash());
  `, { eval: true });
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  const message = new Promise((resolve) => worker.once('message', resolve));
  try {
    await waitFor(() => host.faults.held('NSCursor.arrowCursor') === 1);
    host.cursor.set({ standard: 'IBeamCursor' });
  } finally {
    host.faults.release('NSCursor.arrowCursor');
  }
  const result = await message;
  await exited;
  assert.deepEqual(result, { type: 'crosshair', hash: customHash, success: true });
  assert.equal(pointerscope.getCurrentCursorType(), 'ibeam');
  host.faults.clear();
});
