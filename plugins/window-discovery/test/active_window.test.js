'use strict';
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { host, panescout, withoutLeaks } = require('./load.js');

const NOTES = 42;

beforeEach(() => {
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: NOTES, name: 'Notes', bundleId: 'com.example.notes', frontmost: true });
});

test('getActiveWindow: the focused window of the frontmost application, with its window id', (t) => {
  const id = host.windows.add({ pid: NOTES, owner: 'Notes', title: 'Doc', bounds: [100, 50, 800, 600] });
  host.ax.addWindow(NOTES, { frame: [100, 50, 800, 600], title: 'Doc (edited)', focused: true });
  const active = withoutLeaks(t, () => panescout.getActiveWindow());
  assert.deepEqual(active, {
    id, title: 'Doc (edited)', ownerName: 'Notes', x: 100, y: 50, width: 800, height: 600,
    position: { x: 100, y: 50, width: 800, height: 600, isFullScreen: false },
    info: { name: 'Notes', execName: 'Notes', processId: NOTES },
  });
  assert.deepEqual(Object.keys(active), ['id', 'title', 'ownerName', 'x', 'y', 'width', 'height', 'position', 'info']);
});

test('getActiveWindow: null without a frontmost application, a focused window or the permission', (t) => {
  host.ax.addWindow(NOTES, { frame: [0, 0, 100, 100] });
  assert.equal(withoutLeaks(t, () => panescout.getActiveWindow()), null, 'no focused window');

  host.ax.addWindow(NOTES, { frame: [0, 0, 100, 100], focused: true });
  host.permissions.set({ accessibility: false });
  assert.equal(withoutLeaks(t, () => panescout.getActiveWindow()), null, 'no permission');

  host.permissions.set({ accessibility: true });
  host.apps.setFrontmost(0);
  assert.equal(panescout.getActiveWindow(), null, 'no frontmost application');
});

test('getActiveWindow: unreadable attributes give zeros, an empty title and names', () => {
  host.apps.add({ pid: NOTES, frontmost: true });
  host.ax.addWindow(NOTES, {
    frame: [5, 6, 7, 8], focused: true,
    attributes: { AXPosition: { size: [1, 2] }, AXSize: undefined, AXTitle: 12 },
  });
  assert.deepEqual(panescout.getActiveWindow(), {
    id: 0, title: '', ownerName: '', x: 0, y: 0, width: 0, height: 0,
    position: { x: 0, y: 0, width: 0, height: 0, isFullScreen: false },
    info: { name: '', execName: '', processId: NOTES },
  });
});

test('getActiveWindow: the window id is the largest overlap among the application\'s on-screen windows', () => {
  const cases = [
    // [name, windows (front to back), focused frame, index of the expected window or -1]
    ['largest overlap wins over list order', [[0, 0, 100, 100], [50, 50, 400, 400]], [50, 50, 400, 400], 1],
    ['equal overlaps: first in list order', [[0, 0, 200, 200], [0, 0, 200, 200]], [0, 0, 200, 200], 0],
    ['no overlap: 0', [[500, 500, 100, 100]], [0, 0, 100, 100], -1],
    ['touching edges do not overlap', [[100, 0, 100, 100]], [0, 0, 100, 100], -1],
    ['zero-size frame: 0', [[0, 0, 100, 100]], [10, 10, 0, 0], -1],
  ];
  for (const [name, windows, focused, expected] of cases) {
    host.reset();
    host.permissions.set({ accessibility: true });
    host.apps.add({ pid: NOTES, name: 'Notes', frontmost: true });
    // Added back to front so that the list reads in the table's order; a bigger window of another
    // process over the frame never counts.
    host.windows.add({ pid: 77, owner: 'Other', bounds: [0, 0, 2000, 2000] });
    const ids = windows.map((bounds) => host.windows.add({ pid: NOTES, owner: 'Notes', bounds, atBack: true }));
    host.ax.addWindow(NOTES, { frame: focused, focused: true });
    assert.equal(panescout.getActiveWindow().id, expected < 0 ? 0 : ids[expected], name);
  }
});

test('getActiveWindow lists the host\'s own application', () => {
  host.apps.add({ pid: process.pid, name: 'Host', frontmost: true });
  const id = host.windows.add({ pid: process.pid, owner: 'Host', bounds: [0, 0, 300, 300] });
  host.ax.addWindow(process.pid, { frame: [0, 0, 300, 300], focused: true });
  assert.equal(panescout.getActiveWindow().id, id);
});
