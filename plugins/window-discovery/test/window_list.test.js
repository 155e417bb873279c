'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { host, panescout, withoutLeaks } = require('./load.js');

beforeEach(() => host.reset());

const NOTES = 42;
const MAIL = 43;

function addWindow(details) {
  return host.windows.add({ pid: NOTES, owner: 'Notes', title: 'Doc', bounds: [100, 50, 800, 600], ...details });
}

test('getWindowFrameBounds: bounds, layer and owner name in this key order', (t) => {
  const id = addWindow({ layer: 3, bounds: [10.5, 20.25, 300, 200] });
  const bounds = withoutLeaks(t, () => panescout.getWindowFrameBounds(id));
  assert.deepEqual(Object.entries(bounds), [['x', 10.5], ['y', 20.25], ['width', 300], ['height', 200], ['layer', 3], ['ownerName', 'Notes']]);
});

test('getWindowFrameBounds: argument errors and windows that cannot be read', () => {
  assert.throws(() => panescout.getWindowFrameBounds(), { name: 'TypeError', message: 'Expected window ID as argument' });
  assert.throws(() => panescout.getWindowFrameBounds('7'), { message: 'A number was expected' });
  assert.equal(panescout.getWindowFrameBounds(9999), null);
  const id = addWindow({});
  host.windows.setKeyOverride(id, 'kCGWindowBounds', undefined);
  assert.equal(panescout.getWindowFrameBounds(id), null);
  host.windows.setKeyOverride(id, 'kCGWindowBounds', 'not a dictionary');
  assert.equal(panescout.getWindowFrameBounds(id), null);
});

test('getWindowFrameBounds: defaults for a missing layer and a wrongly typed owner name', () => {
  const id = addWindow({ layer: 5 });
  host.windows.setKeyOverride(id, 'kCGWindowLayer', undefined);
  host.windows.setKeyOverride(id, 'kCGWindowOwnerName', 17);
  const bounds = panescout.getWindowFrameBounds(id);
  assert.equal(bounds.layer, 0);
  assert.equal(bounds.ownerName, '');
});

test('getAllWindowFrameBounds: every on-screen window of every layer and process, front to back', (t) => {
  const back = addWindow({ title: 'back', layer: 0 });
  const own = host.windows.add({ pid: process.pid, owner: 'Host', title: 'mine', bounds: [0, 0, 5, 5], layer: 25 });
  host.windows.add({ pid: MAIL, owner: 'Mail', bounds: [0, 0, 10, 10], onScreen: false });
  const list = withoutLeaks(t, () => panescout.getAllWindowFrameBounds());
  assert.deepEqual(list, [
    { id: own, title: 'mine', ownerName: 'Host', x: 0, y: 0, width: 5, height: 5, layer: 25 },
    { id: back, title: 'back', ownerName: 'Notes', x: 100, y: 50, width: 800, height: 600, layer: 0 },
  ]);
});

test('getAllWindowFrameBounds: an entry without bounds leaves a hole; missing keys take defaults', () => {
  const noBounds = addWindow({});
  const plain = addWindow({ title: null });
  host.windows.setKeyOverride(noBounds, 'kCGWindowBounds', undefined);
  host.windows.setKeyOverride(plain, 'kCGWindowNumber', undefined);
  host.windows.setKeyOverride(plain, 'kCGWindowOwnerName', undefined);
  host.windows.setKeyOverride(plain, 'kCGWindowLayer', 'top');
  const list = panescout.getAllWindowFrameBounds();
  assert.equal(list.length, 2);
  assert.deepEqual(list[0], { id: 0, title: '', ownerName: '', x: 100, y: 50, width: 800, height: 600, layer: 0 });
  assert.equal(1 in list, false);
});

test('getAllWindows: window objects of other processes with position and info', (t) => {
  const id = addWindow({ bounds: [1, 2, 30, 40] });
  const list = withoutLeaks(t, () => panescout.getAllWindows());
  assert.deepEqual(list, [{
    id, title: 'Doc', ownerName: 'Notes', x: 1, y: 2, width: 30, height: 40, layer: 0,
    position: { x: 1, y: 2, width: 30, height: 40, isFullScreen: false },
    info: { name: 'Notes', execName: 'Notes', processId: NOTES },
  }]);
  assert.deepEqual(Object.keys(list[0]), ['id', 'title', 'ownerName', 'x', 'y', 'width', 'height', 'layer', 'position', 'info']);
});

test('getAllWindows: which entries stay in', () => {
  const cases = [
    // [name, window details, key overrides, listed]
    ['normal window', {}, {}, true],
    ['host process', { pid: process.pid }, {}, false],
    ['no owner pid counts as 0', {}, { kCGWindowOwnerPID: undefined }, true],
    ['10 x 10', { bounds: [0, 0, 10, 10] }, {}, true],
    ['10 x 9', { bounds: [0, 0, 10, 9] }, {}, false],
    ['9 x 10', { bounds: [0, 0, 9, 10] }, {}, false],
    ['layer 3', { layer: 3 }, {}, false],
    ['layer -1', { layer: -1 }, {}, false],
    ['no layer key', { layer: 3 }, { kCGWindowLayer: undefined }, true],
    ['no bounds', {}, { kCGWindowBounds: undefined }, false],
    ['bounds lacking Width', {}, { kCGWindowBounds: { X: 0, Y: 0, Height: 50 } }, false],
    ['off screen', { onScreen: false }, {}, false],
    ['desktop element', { desktopElement: true }, {}, false],
  ];
  for (const [name, details, overrides, listed] of cases) {
    host.reset();
    const id = addWindow(details);
    for (const [key, value] of Object.entries(overrides)) host.windows.setKeyOverride(id, key, value);
    const list = panescout.getAllWindows();
    assert.equal(list.length, listed ? 1 : 0, name);
  }
});

test('isMenuOrPopupActive: layers 1 to 99 and both sides above 10 points', () => {
  const cases = [
    [{ layer: 99, bounds: [0, 0, 11, 11] }, true],
    [{ layer: 1, bounds: [0, 0, 200, 300] }, true],
    [{ layer: 101, bounds: [0, 0, 200, 300] }, false],
    [{ layer: 100, bounds: [0, 0, 200, 300] }, false],
    [{ layer: 0, bounds: [0, 0, 200, 300] }, false],
    [{ layer: 20, bounds: [0, 0, 10, 300] }, false],
    [{ layer: 20, bounds: [0, 0, 300, 10] }, false],
  ];
  for (const [details, active] of cases) {
    host.reset();
    addWindow(details);
    assert.equal(panescout.isMenuOrPopupActive(), active, JSON.stringify(details));
  }
  host.reset();
  const id = addWindow({ layer: 20 });
  host.windows.setKeyOverride(id, 'kCGWindowBounds', undefined);
  assert.equal(panescout.isMenuOrPopupActive(), false);
});

test('an unavailable window list gives empty answers', (t) => {
  addWindow({ layer: 20 });
  host.faults.set('CGWindowListCopyWindowInfo', { kind: 'null' });
  withoutLeaks(t, () => {
    assert.deepEqual(panescout.getAllWindowFrameBounds(), []);
    assert.deepEqual(panescout.getAllWindows(), []);
    assert.equal(panescout.isMenuOrPopupActive(), false);
    assert.equal(panescout.getWindowFrameBounds(1), null);
  });
});
