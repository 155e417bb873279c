'use strict';
// Workers terminated in the middle of a call, many times for every export: the host lives. (The
// environment-teardown flag is process-wide, so this file runs in its own process.)
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { host, framepump, freshWorld } = require('./helpers.js');
const { outDir } = require('../../../scripts/testing/out-dir.js');
const { terminateMidCall } = require('../../../scripts/testing/terminate-mid-call.js');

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
    await terminateMidCall({ addonPath, preamble: `const fp = addon; const W = ${windowId};`, call, rounds: ROUNDS,
      label: name });
    assert.equal(framepump.isSupported, true, name);
  }
  assert.equal(host.eventTaps.count(), 0, 'each tap ended with the Worker that started it');
});
