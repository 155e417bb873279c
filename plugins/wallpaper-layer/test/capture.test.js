'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { host, deskanchor, freshMac, hostWindow, settled } = require('./load.js');
const { jpegSize } = require('./fixtures.js');

const AGENT = 'com.apple.wallpaper.agent';

const capture = (...args) => settled(deskanchor.captureWallpaperAsync(...args));

// A 1440 x 900 primary at scale 2 with the wallpaper agent's window covering it, and the host window.
function desktop({ permission = true, agentWindows = 1 } = {}) {
  freshMac();
  host.displays.add({ width: 1440, height: 900, scale: 2 });
  host.apps.add({ pid: 77, name: 'Wallpaper', bundleId: AGENT });
  for (let i = 0; i < agentWindows; ++i)
    host.windows.add({ pid: 77, owner: 'Wallpaper', bounds: [0, 0, 1440, 900], desktopElement: true, atBack: true });
  host.permissions.set({ screenRecording: permission });
  return hostWindow([0, 0, 1440, 900]);
}

test('no argument or a short Buffer resolves with null', async () => {
  desktop();
  assert.equal(await capture(), null);
  assert.equal(await capture(Buffer.alloc(4)), null);
});

test('a ScreenCaptureKit screenshot of the agent window at the backing resolution', async () => {
  const { handle } = desktop();
  const result = await capture(handle);
  assert.deepEqual(Object.keys(result), ['source', 'x', 'y', 'width', 'height', 'image']);
  assert.equal(result.source, 'screencapturekit');
  assert.deepEqual([result.x, result.y, result.width, result.height], [0, 0, 1440, 900]);
  assert.deepEqual(jpegSize(result.image), { width: 2880, height: 1800 });
});

test('without permission, on macOS 13, or when the screenshot fails: below-window', async () => {
  let { handle } = desktop({ permission: false });
  assert.equal((await capture(handle)).source, 'below-window');
  ({ handle } = desktop());
  host.system.setOSVersion([13, 6, 0]);
  assert.equal((await capture(handle)).source, 'below-window');
  ({ handle } = desktop());
  host.faults.set('SCScreenshotManager.captureImageWithFilter', { kind: 'null' });
  const result = await capture(handle);
  assert.equal(result.source, 'below-window');
  assert.deepEqual(jpegSize(result.image), { width: 1440, height: 900 });
});

test('no agent window over the screen: below-window', async () => {
  const { handle } = desktop({ agentWindows: 0 });
  assert.equal((await capture(handle)).source, 'below-window');
});

test('a host window on no screen is captured against the first screen', async () => {
  desktop({ permission: false });
  host.displays.add({ x: 1440, y: -200, width: 1920, height: 1080 });
  const away = hostWindow([50000, 50000, 100, 100]);
  const result = await capture(away.handle);
  assert.deepEqual([result.x, result.y, result.width, result.height], [0, 0, 1440, 900]);
});

test('a second screen reports its own rectangle in global coordinates', async () => {
  desktop({ permission: false });
  host.displays.add({ x: 1440, y: -200, width: 1920, height: 1080 });
  const there = hostWindow([1500, 0, 800, 600]);
  const result = await capture(there.handle);
  assert.deepEqual([result.x, result.y, result.width, result.height], [1440, -200, 1920, 1080]);
});

test('a window without a number ends in null below-window', async () => {
  desktop({ permission: false });
  const view = host.views.create({ withWindow: true });
  assert.equal(await capture(view), null);
});
