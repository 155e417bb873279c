'use strict';
// Terminating a Worker in the middle of any call must never end the host.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { panescout, addonPath, hostPath } = require('./load.js');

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
