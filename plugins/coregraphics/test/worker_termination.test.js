'use strict';
// Workers terminated in the middle of a call, many times for every export: the host lives. (The
// environment-teardown flag is process-wide, so this file runs in its own process.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const path = require('node:path');
const { host, framepump, freshWorld } = require('./helpers.js');
const { outDir } = require('../../../scripts/testing/out-dir.js');

// The addon alone: the host controls (and their run-loop pump) stay on the main thread.
const addonPath = path.join(outDir(), 'framepump.node');

const ROUNDS = 8;

// Each export called in a loop with arguments that reach its work (and, for some, its errors).
const calls = {
  'new CoreGraphicsStream': `new fp.CoreGraphicsStream({ windowId: W, onStart() {}, onStop() {}, onFrame() {}, onError() {} })`,
  'CoreGraphicsStream options that throw': `try { new fp.CoreGraphicsStream({ width: 'x' }) } catch {}`,
  'start and stop': `{ const s = new fp.CoreGraphicsStream({ windowId: W, onFrame() {}, onStop() {} }); s.start(); s.stop(); }`,
  'setFrameRate, setPixelFormat, setDimensions': `{ const s = new fp.CoreGraphicsStream({}); s.setFrameRate(30);
    try { s.setPixelFormat(2) } catch {} try { s.setDimensions(0, 1) } catch {} s.setDimensions(640, 480); }`,
  'getBufferPoolStats (method)': `new fp.CoreGraphicsStream({}).getBufferPoolStats()`,
  'isSupported': `fp.isSupported`,
  'hasScreenRecordingPermission': `fp.hasScreenRecordingPermission()`,
  'requestScreenRecordingAccess': `fp.requestScreenRecordingAccess()`,
  'setGlobalShutdownFlag': `fp.setGlobalShutdownFlag(false)`,
  'getBufferPoolStats': `fp.getBufferPoolStats()`,
  'focusWindow': `fp.focusWindow(W); try { fp.focusWindow('x') } catch {}`,
  'captureTargetExists': `fp.captureTargetExists('window', W)`,
  'isWindowOnActiveSpace': `fp.isWindowOnActiveSpace(Buffer.alloc(8))`,
  'subscribeToSpaceChanges': `fp.subscribeToSpaceChanges(() => {})()`,
  'startAppSwitchingPrevention and stop': `fp.startAppSwitchingPrevention(); fp.stopAppSwitchingPrevention()`,
};

test('terminating Workers in the middle of each export never ends the host', async () => {
  freshWorld({ scale: 1 });
  const windowId = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 320, 200] });
  host.apps.add({ pid: 42, name: 'Notes' });
  for (const [name, call] of Object.entries(calls)) {
    for (let round = 0; round < ROUNDS; ++round) {
      const worker = new Worker(`
        const fp = require(${JSON.stringify(addonPath)});
        const W = ${windowId};
        require('node:worker_threads').parentPort.postMessage('running');
        for (;;) { ${call}; }
      `, { eval: true });
      const exited = new Promise((resolve) => worker.once('exit', resolve));
      // A Worker that fails before it runs reports why instead of being waited for.
      await new Promise((resolve, reject) => {
        worker.once('message', resolve);
        worker.once('error', reject);
        exited.then(() => reject(new Error(`${name}: the Worker ended before it ran`)));
      });
      await new Promise((resolve) => setTimeout(resolve, round));
      await worker.terminate();
      await exited;
    }
    assert.equal(framepump.isSupported, true, name);
  }
  assert.equal(host.eventTaps.count(), 0, 'each tap ended with the Worker that started it');
});
