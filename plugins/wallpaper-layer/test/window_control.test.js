'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const {
  host, deskanchor, hostPath, addonPath, freshMac, hostWindow, settled, endWorkerWhileHeld,
} = require('./load.js');

const DESKTOP_LEVEL = -2147483623;
const ZERO = { host: 0, width: 0, height: 0, clientWidth: 0, clientHeight: 0 };

test('exports are the seven functions in registration order', () => {
  assert.deepEqual(Object.keys(deskanchor), [
    'attachToDesktop', 'detachFromDesktop', 'isOccluded', 'isForegroundFullscreen',
    'getDesktopWallpapers', 'decodeWallpaperStillAsync', 'captureWallpaperAsync',
  ]);
  for (const value of Object.values(deskanchor)) assert.equal(typeof value, 'function');
});

test('bad handles give neutral results and change nothing', () => {
  freshMac();
  const { handle } = hostWindow();
  const before = host.desktop.hostWindow(handle);
  const bad = [undefined, 42, 'x', {}, Buffer.alloc(7), Buffer.alloc(8), new DataView(new ArrayBuffer(8)),
    Buffer.from([1, 2, 3, 4, 5, 6, 7, 8])];
  for (const value of bad) {
    const args = value === undefined ? [] : [value];
    const attached = deskanchor.attachToDesktop(...args);
    assert.deepEqual(attached, ZERO);
    assert.deepEqual(Object.keys(attached), Object.keys(ZERO));
    assert.equal(deskanchor.detachFromDesktop(...args), false);
    assert.equal(deskanchor.isOccluded(...args), false);
  }
  assert.deepEqual(host.desktop.hostWindow(handle), before);
});

test('attach pins an 800 x 600 window at the desktop level, on every space, click-through and behind', () => {
  freshMac();
  host.displays.add({ width: 1440, height: 900, scale: 2 });
  const other = host.windows.add({ pid: 5, owner: 'Other', bounds: [0, 0, 300, 300] });
  const { handle, windowId } = hostWindow([100, 100, 800, 600]);
  const attached = deskanchor.attachToDesktop(handle);
  assert.deepEqual(attached, { host: 3, width: 800, height: 600, clientWidth: 800, clientHeight: 600 });
  assert.deepEqual(Object.keys(attached), Object.keys(ZERO));
  assert.deepEqual(host.desktop.hostWindow(handle),
    { windowNumber: windowId, level: DESKTOP_LEVEL, collectionBehavior: 0x51, ignoresMouseEvents: true });
  const ids = host.windows.list().map((w) => (typeof w === 'object' ? w.id : w));
  assert.ok(ids.indexOf(other) < ids.indexOf(windowId));
});

test('a title bar leaves the content rectangle shorter than the frame', () => {
  freshMac();
  const { handle } = hostWindow([0, 0, 800, 600], { titleBarHeight: 28 });
  assert.deepEqual(deskanchor.attachToDesktop(handle), { host: 3, width: 800, height: 600, clientWidth: 800, clientHeight: 572 });
});

test('the handle may sit at any offset and in any typed array of 8 bytes or more', () => {
  freshMac();
  const { handle } = hostWindow();
  const unaligned = Buffer.alloc(16);
  handle.copy(unaligned, 3);
  assert.equal(deskanchor.attachToDesktop(unaligned.subarray(3, 11)).host, 3);
  const asFloat = new Float64Array(handle.buffer.slice(handle.byteOffset, handle.byteOffset + 8));
  assert.equal(deskanchor.detachFromDesktop(Buffer.from(asFloat.buffer)), true);
});

test('detach restores level and behaviour; the window stays click-through', () => {
  freshMac();
  const never = hostWindow();
  assert.equal(deskanchor.detachFromDesktop(never.handle), true);
  assert.deepEqual(host.desktop.hostWindow(never.handle).level, 0);
  const { handle } = hostWindow();
  deskanchor.attachToDesktop(handle);
  assert.equal(deskanchor.detachFromDesktop(handle), true);
  const state = host.desktop.hostWindow(handle);
  assert.equal(state.level, 0);
  assert.equal(state.collectionBehavior, 0);
  assert.equal(state.ignoresMouseEvents, true);
});

test('isOccluded follows what covers the window', () => {
  freshMac();
  host.displays.add({ width: 1440, height: 900 });
  const { handle } = hostWindow([0, 0, 400, 300]);
  assert.equal(deskanchor.isOccluded(handle), false);
  host.windows.add({ pid: 6, owner: 'Cover', bounds: [0, 0, 1440, 900] });
  assert.equal(deskanchor.isOccluded(handle), true);
});

test('isForegroundFullscreen is always false', () => {
  assert.equal(deskanchor.isForegroundFullscreen(), false);
  assert.equal(deskanchor.isForegroundFullscreen(Buffer.alloc(8), 1, 'x'), false);
});

test('a Worker loads the module and uses it while the main environment goes on', async () => {
  freshMac();
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    const { handle } = host.desktop.addHostWindow({ bounds: [0, 0, 640, 480] });
    parentPort.postMessage(addon.attachToDesktop(handle));
  `, { eval: true });
  const [message] = await Promise.all([new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve) => worker.once('exit', resolve))]);
  assert.equal(message.host, 3);
  assert.equal(deskanchor.isForegroundFullscreen(), false);
});

test('hostile arguments are inputs like any other: neutral results, no throw', async () => {
  freshMac();
  const throwing = { get length() { throw new Error('boom'); } };
  const proxy = new Proxy(Buffer.alloc(8), { get() { throw new Error('trap'); } });
  for (const value of [throwing, proxy, Symbol('s'), 10n, null]) {
    assert.deepEqual(deskanchor.attachToDesktop(value), ZERO);
    assert.equal(deskanchor.detachFromDesktop(value), false);
    assert.equal(deskanchor.isOccluded(value), false);
    assert.equal(await deskanchor.decodeWallpaperStillAsync(value), null);
    assert.equal(await deskanchor.captureWallpaperAsync(value), null);
  }
});

test('a Worker terminated while its capture is held leaves the process working', async () => {
  freshMac();
  host.displays.add({ width: 800, height: 600 });
  host.faults.set('CGWindowListCreateImage', { kind: 'hold', times: 1 });
  await endWorkerWhileHeld('CGWindowListCreateImage', `
    const { parentPort } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    const { handle } = host.desktop.addHostWindow({ bounds: [0, 0, 800, 600] });
    addon.captureWallpaperAsync(handle);
    parentPort.postMessage('started');
  `);
  const { handle } = hostWindow([0, 0, 800, 600]);
  const result = await settled(deskanchor.captureWallpaperAsync(handle));
  assert.equal(result.source, 'below-window');
});
