'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { host, pointerscope, hostPath, addonPath, trustedWorld } = require('./load.js');

test('exports are the eight functions in registration order', () => {
  assert.deepEqual(Object.keys(pointerscope), [
    'hasAccessibilityPermissions', 'checkAccessibilityPermissionsSilently', 'requestAccessibilityPermissions',
    'getCurrentCursorType', 'getCurrentCursorTypeWithHash', 'getCurrentCursorClassName', 'getCurrentCursorInfo',
    'getCurrentCursorImage',
  ]);
  for (const value of Object.values(pointerscope)) assert.equal(typeof value, 'function');
});

test('permission checks: only the silent one never prompts', () => {
  for (const granted of [false, true]) {
    host.reset();
    host.permissions.set({ accessibility: granted });
    assert.equal(pointerscope.checkAccessibilityPermissionsSilently(), granted);
    assert.deepEqual([host.permissions.get().accessibilityPrompts, host.permissions.get().accessibilitySilentChecks], [0, 1]);
    assert.equal(pointerscope.hasAccessibilityPermissions(), granted);
    assert.equal(pointerscope.requestAccessibilityPermissions(), granted);
    assert.deepEqual([host.permissions.get().accessibilityPrompts, host.permissions.get().accessibilitySilentChecks], [2, 1]);
  }
});

test('a permission granted after a refused check is seen by the next call', () => {
  host.reset();
  assert.equal(pointerscope.requestAccessibilityPermissions(), false);
  host.permissions.set({ accessibility: true });
  assert.equal(pointerscope.hasAccessibilityPermissions(), true);
});

test('every cursor function checks trust with a prompt, once per call', () => {
  trustedWorld();
  host.cursor.set({ standard: 'IBeamCursor' });
  const calls = ['getCurrentCursorType', 'getCurrentCursorTypeWithHash', 'getCurrentCursorClassName',
    'getCurrentCursorInfo', 'getCurrentCursorImage'];
  for (const name of calls) {
    const before = host.permissions.get().accessibilityPrompts;
    pointerscope[name]();
    assert.equal(host.permissions.get().accessibilityPrompts - before, 1, name);
  }
  assert.equal(host.permissions.get().accessibilitySilentChecks, 0);
});

test('arguments are ignored', () => {
  trustedWorld();
  host.cursor.set({ width: 32, height: 32, hotSpot: [16, 16], className: 'Custom' });
  const hostile = new Proxy({}, { get() { throw new Error('touched'); } });
  for (const [name, fn] of Object.entries(pointerscope)) {
    assert.deepEqual(fn(1, 'two', hostile, null), fn(), name);
  }
});

test('loading again after the require cache was cleared gives a working module', () => {
  const script = `
    const host = require(${JSON.stringify(hostPath)});
    const first = require(${JSON.stringify(addonPath)});
    delete require.cache[${JSON.stringify(addonPath)}];
    const second = require(${JSON.stringify(addonPath)});
    if (first === second) throw new Error('not loaded again');
    host.permissions.set({ accessibility: true });
    host.cursor.set({ standard: 'crosshairCursor' });
    console.log(first.getCurrentCursorType(), second.getCurrentCursorType());
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 30000 });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'crosshair crosshair');
});

test('a Worker reads the same cursor as the main thread', async () => {
  trustedWorld();
  host.cursor.set({ standard: 'dragCopyCursor' });
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const addon = require(${JSON.stringify(addonPath)});
    parentPort.postMessage(addon.getCurrentCursorTypeWithHash());
  `, { eval: true });
  const [result] = await Promise.all([
    new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.deepEqual(result, pointerscope.getCurrentCursorTypeWithHash());
  assert.equal(result.type, 'copy');
});

test('Workers terminated in the middle of calls never end the host', () => {
  // In a child process, so that an abort shows as its exit instead of ending this test run.
  const script = `
    const { Worker } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    host.permissions.set({ accessibility: true });
    host.cursor.set({ width: 256, height: 256, representations: [{ kind: 'custom', color: [1, 2, 3, 255] }] });
    const body = \`
      const { parentPort } = require('node:worker_threads');
      const addon = require(${JSON.stringify(addonPath)});
      parentPort.postMessage('ready');
      for (;;) for (const fn of Object.values(addon)) fn();
    \`;
    (async () => {
      for (let i = 0; i < 40; ++i) {
        const worker = new Worker(body, { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await new Promise((resolve) => setTimeout(resolve, i % 7));
        await worker.terminate();
      }
      const addon = require(${JSON.stringify(addonPath)});
      console.log(addon.getCurrentCursorInfo().width);
    })();
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), '256');
});
