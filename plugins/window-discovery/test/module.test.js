'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { panescout, addonPath, hostPath } = require('./load.js');

test('all 23 exports are functions, in registration order', () => {
  assert.deepEqual(Object.keys(panescout), [
    '__testFloodAudioProcessChanges', '__testUnrefAudioCallback', '__testEnqueueAudioBurst',
    'getWindowFrameBounds', 'getAllWindowFrameBounds', 'getWindowUIFrames',
    'setEventCallback', 'startObservingPID', 'stopObservingPID', 'startGlobalFocusObserver', 'stopGlobalFocusObserver',
    'getAllWindows', 'getActiveWindow', 'focusWindow', 'minimizeWindow', 'maximizeWindow', 'isMenuOrPopupActive',
    'watchCallAppTitles', 'stopWatchingCallAppTitles', 'getCallAppWindowTitles',
    'watchAudioProcesses', 'stopWatchingAudioProcesses', 'getRunningAudioProcesses',
  ]);
  for (const value of Object.values(panescout)) assert.equal(typeof value, 'function');
});

test('loading again after the require cache was cleared neither aborts nor breaks the exports', () => {
  const script = `
    const addon = ${JSON.stringify(addonPath)};
    const first = require(addon);
    delete require.cache[addon];
    const second = require(addon);
    if (first === second) throw new Error('not loaded again');
    console.log(JSON.stringify(second.getAllWindows()));
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), '[]');
});

test('a Worker loads the module, uses it and ends; the main environment goes on', async () => {
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.windows.add({ pid: 9, owner: 'W', bounds: [0, 0, 100, 100] });
    parentPort.postMessage(addon.getAllWindows().length);
  `, { eval: true });
  const [count] = await Promise.all([
    new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.equal(count, 1);
  assert.equal(panescout.getAllWindows().length >= 1, true);
});
