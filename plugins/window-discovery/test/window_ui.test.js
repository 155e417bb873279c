'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { host, panescout, withoutLeaks } = require('./load.js');

const NOTES = 42;
const FRAME = [100, 50, 800, 600];

let windowId;
beforeEach(() => {
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: NOTES, name: 'Notes' });
  windowId = host.windows.add({ pid: NOTES, owner: 'Notes', title: 'Doc', bounds: FRAME });
});

const rect = ([x, y, width, height]) => ({ x, y, width, height });

test('getWindowUIFrames: every frame known, keys in order, title bar height from the title bar', (t) => {
  host.ax.addWindow(NOTES, {
    frame: FRAME, titleBar: [100, 50, 800, 28], toolbar: [100, 78, 800, 40],
    closeButton: [108, 56, 14, 16], minimizeButton: [128, 56, 14, 16], zoomButton: [148, 56, 14, 16],
  });
  const frames = withoutLeaks(t, () => panescout.getWindowUIFrames(windowId));
  assert.deepEqual(frames, {
    frame: rect(FRAME), titlebar: rect([100, 50, 800, 28]), toolbar: rect([100, 78, 800, 40]),
    closeButton: rect([108, 56, 14, 16]), minimizeButton: rect([128, 56, 14, 16]), zoomButton: rect([148, 56, 14, 16]),
    titlebarHeight: 28,
  });
  assert.deepEqual(Object.keys(frames), ['frame', 'titlebar', 'toolbar', 'closeButton', 'minimizeButton', 'zoomButton', 'titlebarHeight']);
});

test('getWindowUIFrames: unknown frames are left out; the title bar height falls back to the toolbar', (t) => {
  const cases = [
    ['toolbar 28 points below the top', { toolbar: [100, 78, 800, 40] }, { frame: rect(FRAME), toolbar: rect([100, 78, 800, 40]), titlebarHeight: 28 }],
    ['neither title bar nor toolbar', {}, { frame: rect(FRAME), titlebarHeight: 0 }],
    ['toolbar but no window frame', { toolbar: [100, 78, 800, 40], attributes: { AXFrame: undefined } }, { toolbar: rect([100, 78, 800, 40]), titlebarHeight: 0 }],
    ['frame of the wrong kind', { attributes: { AXFrame: { point: [1, 2] } } }, { titlebarHeight: 0 }],
    ['title bar that is not an element', { attributes: { AXTitleBar: 'bar' } }, { frame: rect(FRAME), titlebarHeight: 0 }],
  ];
  for (const [name, details, expected] of cases) {
    host.reset();
    host.permissions.set({ accessibility: true });
    const id = host.windows.add({ pid: NOTES, owner: 'Notes', bounds: FRAME });
    host.ax.addWindow(NOTES, { frame: FRAME, ...details });
    assert.deepEqual(withoutLeaks(t, () => panescout.getWindowUIFrames(id)), expected, name);
  }
});

test('getWindowUIFrames: null without the window, its owner, the permission or an accessibility window', (t) => {
  host.ax.addWindow(NOTES, { frame: FRAME });
  assert.throws(() => panescout.getWindowUIFrames(), { name: 'TypeError', message: 'Expected window ID as argument' });
  assert.equal(panescout.getWindowUIFrames(9999), null, 'no such window');

  host.windows.setKeyOverride(windowId, 'kCGWindowOwnerPID', undefined);
  assert.equal(panescout.getWindowUIFrames(windowId), null, 'no owner pid');
  host.windows.setKeyOverride(windowId, 'kCGWindowOwnerPID', 'Notes');
  assert.equal(panescout.getWindowUIFrames(windowId), null, 'owner pid of the wrong type');
  host.windows.clearKeyOverrides(windowId);
  const orphan = host.windows.add({ pid: 0, owner: 'Orphan', bounds: FRAME });
  assert.equal(withoutLeaks(t, () => panescout.getWindowUIFrames(orphan)), null, 'owner pid 0');

  host.permissions.set({ accessibility: false });
  assert.equal(panescout.getWindowUIFrames(windowId), null, 'no permission');
  host.permissions.set({ accessibility: true });

  const lonely = host.windows.add({ pid: 77, owner: 'Lonely', bounds: FRAME });
  assert.equal(withoutLeaks(t, () => panescout.getWindowUIFrames(lonely)), null, 'no accessibility window');
});

test('the accessibility window that matches best is chosen, however far off', () => {
  const cases = [
    // [name, accessibility frames in their order, index expected]
    ['same size and place: the first listed', [[0, 0, 10, 10], FRAME, FRAME], 1],
    ['closest size and centre', [[100, 50, 700, 600], [110, 50, 800, 600], [400, 400, 800, 600]], 1],
    ['missing counterpart: the other window', [[1500, 900, 200, 100]], 0],
  ];
  for (const [name, frames, expected] of cases) {
    host.reset();
    host.permissions.set({ accessibility: true });
    const id = host.windows.add({ pid: NOTES, owner: 'Notes', bounds: FRAME });
    const elements = frames.map((frame) => host.ax.addWindow(NOTES, { frame }));
    assert.equal(panescout.minimizeWindow(id), true, name);
    assert.deepEqual(host.ax.writes().map((w) => w.element), [elements[expected]], name);
  }
});

test('windows without position or size are passed over', () => {
  // Each unreadable window sits exactly on the window's frame: read, it would be the best match.
  const unreadableKinds = [
    ['size of the wrong kind', { AXSize: { point: [800, 600] } }],
    ['no position', { AXPosition: undefined }],
  ];
  for (const [name, attributes] of unreadableKinds) {
    const unreadable = host.ax.addWindow(NOTES, { frame: FRAME, attributes });
    const readable = host.ax.addWindow(NOTES, { frame: [0, 0, 10, 10] });
    assert.equal(panescout.maximizeWindow(windowId), true, name);
    assert.deepEqual(host.ax.actions().slice(-1), [{ element: readable, action: 'AXZoomWindow' }], name);
    // Made readable, the same window is the one chosen.
    host.ax.setAttribute(unreadable, 'AXPosition', { point: [FRAME[0], FRAME[1]] });
    host.ax.setAttribute(unreadable, 'AXSize', { size: [FRAME[2], FRAME[3]] });
    assert.equal(panescout.maximizeWindow(windowId), true, name);
    assert.deepEqual(host.ax.actions().slice(-1), [{ element: unreadable, action: 'AXZoomWindow' }], name);
    host.ax.removeElement(unreadable);
    host.ax.removeElement(readable);
  }
});

test('focusWindow activates the application, raises the window and returns true', (t) => {
  host.ax.addWindow(NOTES, { frame: [0, 0, 50, 50], focused: true });
  const target = host.ax.addWindow(NOTES, { frame: FRAME });
  assert.equal(withoutLeaks(t, () => panescout.focusWindow(windowId)), true);
  assert.deepEqual(host.apps.activations(), [{ pid: NOTES, options: 2, answer: true }]);
  assert.equal(host.apps.frontmost(), NOTES);
  assert.deepEqual(host.ax.actions(), [{ element: target, action: 'AXRaise' }]);
  assert.deepEqual(host.ax.attribute(host.ax.application(NOTES), 'AXFocusedWindow'), { element: target });
  assert.equal(host.ax.attribute(host.ax.application(NOTES), 'AXWindows').elements[0], target);
});

test('focusWindow without the permission or with a refusing application still returns true', () => {
  host.ax.addWindow(NOTES, { frame: FRAME });
  host.permissions.set({ accessibility: false });
  assert.equal(panescout.focusWindow(windowId), true);
  assert.deepEqual(host.ax.actions(), []);
  assert.equal(host.apps.activations().length, 1);

  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: NOTES, name: 'Notes', activateAnswers: { 2: false } });
  host.apps.setFrontmost(0);
  assert.equal(panescout.focusWindow(windowId), true);
  assert.equal(host.apps.frontmost(), 0);
  assert.equal(host.ax.actions().length, 1);

  host.apps.remove(NOTES);
  assert.equal(panescout.focusWindow(windowId), true, 'an application that is not running is not activated');
  assert.equal(host.apps.activations().length, 2);
});

test('minimizeWindow sets AXMinimized; maximizeWindow performs AXZoomWindow', (t) => {
  const element = host.ax.addWindow(NOTES, { frame: FRAME });
  assert.equal(withoutLeaks(t, () => panescout.minimizeWindow(windowId)), true);
  assert.deepEqual(host.ax.writes(), [{ element, attribute: 'AXMinimized', value: true }]);
  assert.equal(host.ax.attribute(element, 'AXMinimized'), true);
  assert.equal(withoutLeaks(t, () => panescout.maximizeWindow(windowId)), true);
  assert.deepEqual(host.ax.actions(), [{ element, action: 'AXZoomWindow' }]);
});

test('actions answer false without the permission, an owner or an accessibility window', () => {
  host.ax.addWindow(NOTES, { frame: FRAME });
  const orphan = host.windows.add({ pid: 0, owner: 'Orphan', bounds: FRAME });
  const lonely = host.windows.add({ pid: 77, owner: 'Lonely', bounds: FRAME });
  for (const act of ['focusWindow', 'minimizeWindow', 'maximizeWindow']) {
    assert.equal(panescout[act](orphan), false, `${act}: owner pid 0`);
    assert.equal(panescout[act](9999), false, `${act}: no such window`);
  }
  assert.equal(panescout.focusWindow(lonely), true, 'focusWindow needs no accessibility window');
  assert.equal(panescout.minimizeWindow(lonely), false);
  assert.equal(panescout.maximizeWindow(lonely), false);
  host.permissions.set({ accessibility: false });
  assert.equal(panescout.minimizeWindow(windowId), false);
  assert.equal(panescout.maximizeWindow(windowId), false);
  assert.deepEqual(host.ax.writes(), []);
  assert.deepEqual(host.ax.actions(), []);
});

test('actions reject an id that is not a number and change nothing', () => {
  host.ax.addWindow(NOTES, { frame: FRAME });
  for (const act of ['focusWindow', 'minimizeWindow', 'maximizeWindow']) {
    for (const arg of [[], ['12'], [null], [{}]]) {
      assert.throws(() => panescout[act](...arg), { name: 'TypeError', message: 'Expected window ID as number' }, `${act}(${arg})`);
    }
  }
  assert.deepEqual(host.apps.activations(), []);
  assert.deepEqual(host.ax.writes(), []);
  assert.deepEqual(host.ax.actions(), []);
});

test('accessibility failures are not reported: the action still answers true', () => {
  const element = host.ax.addWindow(NOTES, { frame: FRAME });
  host.faults.set('AXUIElementSetAttributeValue', { kind: 'status', status: -25204 });
  host.faults.set('AXUIElementPerformAction', { kind: 'status', status: -25204 });
  assert.equal(panescout.minimizeWindow(windowId), true);
  assert.equal(panescout.maximizeWindow(windowId), true);
  assert.equal(host.ax.attribute(element, 'AXMinimized'), false);
  host.faults.set('AXUIElementCopyAttributeValues', { kind: 'status', status: -25204 });
  assert.equal(panescout.minimizeWindow(windowId), false, 'no windows could be read');
});

test('actions and UI frames of a window whose owner pid is missing, mistyped or not a process', () => {
  host.ax.addWindow(NOTES, { frame: FRAME });
  for (const ownerPid of [undefined, 'Notes', -5, 0]) {
    host.windows.setKeyOverride(windowId, 'kCGWindowOwnerPID', ownerPid);
    for (const act of ['focusWindow', 'minimizeWindow', 'maximizeWindow'])
      assert.equal(panescout[act](windowId), false, `${act} with owner pid ${ownerPid}`);
    if (ownerPid === undefined || ownerPid === 'Notes')
      assert.equal(panescout.getWindowUIFrames(windowId), null, `UI frames with owner pid ${ownerPid}`);
  }
  assert.deepEqual(host.apps.activations(), []);
  assert.deepEqual(host.ax.writes(), []);
  assert.deepEqual(host.ax.actions(), []);
});
