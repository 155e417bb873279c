'use strict';
// Workers terminated in the middle of a call, many times for every export: the host lives.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { host, panescout, addonPath, hostPath } = require('./load.js');
const { terminateMidCall } = require('../../../scripts/testing/terminate-mid-call.js');

const ROUNDS = 8;

// Arguments that reach each export's work (W: a window with an accessibility window).
const callsByExport = {
  getWindowFrameBounds: 'ps.getWindowFrameBounds(W); try { ps.getWindowFrameBounds() } catch {}',
  getAllWindowFrameBounds: 'ps.getAllWindowFrameBounds()',
  getWindowUIFrames: 'ps.getWindowUIFrames(W)',
  setEventCallback: 'ps.setEventCallback(() => {})',
  startObservingPID: 'ps.startObservingPID(42)',
  stopObservingPID: 'ps.stopObservingPID(42)',
  startGlobalFocusObserver: 'ps.startGlobalFocusObserver()',
  stopGlobalFocusObserver: 'ps.stopGlobalFocusObserver()',
  getAllWindows: 'ps.getAllWindows()',
  getActiveWindow: 'ps.getActiveWindow()',
  focusWindow: 'ps.focusWindow(W); try { ps.focusWindow("x") } catch {}',
  minimizeWindow: 'ps.minimizeWindow(W)',
  maximizeWindow: 'ps.maximizeWindow(W)',
  isMenuOrPopupActive: 'ps.isMenuOrPopupActive()',
  watchCallAppTitles: 'ps.watchCallAppTitles(["Notes"], () => {})',
  stopWatchingCallAppTitles: 'ps.stopWatchingCallAppTitles()',
  getCallAppWindowTitles: 'ps.getCallAppWindowTitles(["Notes"])',
  getRunningAudioProcesses: 'ps.getRunningAudioProcesses()',
  watchAudioProcesses: 'ps.watchAudioProcesses(() => {})',
  stopWatchingAudioProcesses: 'ps.stopWatchingAudioProcesses()',
  __testEnqueueAudioBurst: 'ps.__testEnqueueAudioBurst(20)',
  __testUnrefAudioCallback: 'ps.__testUnrefAudioCallback()',
  __testFloodAudioProcessChanges: 'ps.__testFloodAudioProcessChanges(5)',
};

test('every export is in the table', () => {
  assert.deepEqual(Object.keys(callsByExport).sort(), Object.keys(panescout).sort());
});

test('terminating Workers in the middle of each export never ends the host', async () => {
  host.reset();
  host.permissions.set({ accessibility: true, screenRecording: true });
  host.apps.add({ pid: 42, name: 'Notes' });
  const windowId = host.windows.add({ pid: 42, owner: 'Notes', title: 'Doc', bounds: [0, 0, 400, 300] });
  host.ax.addWindow(42, { frame: [0, 0, 400, 300] });
  for (const [name, call] of Object.entries(callsByExport)) {
    await terminateMidCall({ addonPath, preamble: `const ps = addon; const W = ${windowId};`, call, rounds: ROUNDS,
      label: name });
    assert.equal(Array.isArray(panescout.getAllWindows()), true, name);
  }
});

const CALLS = [
  'addon.setEventCallback(() => {})', 'addon.startObservingPID(42)', 'addon.stopObservingPID(42)',
  'addon.startGlobalFocusObserver()', 'addon.stopGlobalFocusObserver()',
  'addon.watchCallAppTitles(["zoom"], () => {})', 'addon.stopWatchingCallAppTitles()',
  'addon.getCallAppWindowTitles(["zoom"])', 'addon.watchAudioProcesses(() => {})',
  'addon.__testEnqueueAudioBurst(20)', 'addon.getRunningAudioProcesses()', 'addon.stopWatchingAudioProcesses()',
  'addon.__testUnrefAudioCallback()', 'addon.__testFloodAudioProcessChanges(5)',
];

test('Workers terminated mid-call, many times, leave the host running', async () => {
  for (let round = 0; round < 12; ++round) {
    const worker = new Worker(`
      const host = require(${JSON.stringify(hostPath)});
      const addon = require(${JSON.stringify(addonPath)});
      host.permissions.set({ accessibility: true });
      host.audioClients.start({ pid: 9001, name: 'Music', output: true });
      require('node:worker_threads').parentPort.postMessage('ready');
      for (;;) {
        for (const call of [${CALLS.map((c) => `() => ${c}`).join(', ')}]) {
          try { call(); } catch {}
        }
      }
    `, { eval: true });
    await new Promise((resolve) => worker.once('message', resolve));
    await new Promise((resolve) => setTimeout(resolve, 2 + round));
    await worker.terminate();
  }
  assert.ok(Array.isArray(panescout.getRunningAudioProcesses()));
});
