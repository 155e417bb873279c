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

test('a Worker that loads the module and ends stops every watch of the process, also the main thread\'s', async () => {
  const { host } = require('./load.js');
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: 61, name: 'zoom.us' });
  host.ax.addWindow(61, { title: 'Meeting' });
  host.audioClients.start({ pid: 62, name: 'Music', output: true });
  const observers = host.ax.observerCount();
  panescout.setEventCallback(() => {});
  panescout.startObservingPID(61);
  panescout.watchCallAppTitles(['zoom'], () => {});
  panescout.watchAudioProcesses(() => {});
  assert.equal(host.ax.observerCount(), observers + 2);
  assert.ok(host.audio.counts().listeners > 0);

  const worker = new Worker(`require(${JSON.stringify(addonPath)});`, { eval: true });
  await new Promise((resolve) => worker.once('exit', resolve));
  // The Worker's end stops the audio watch on its own thread and hands the main thread's observers
  // to the main queue, which runs on the next turn.
  await new Promise((resolve) => setTimeout(resolve, 20));
  host.pump();
  assert.equal(host.ax.observerCount(), observers);
  assert.equal(host.audio.counts().listeners, 0);
});
