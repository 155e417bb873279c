'use strict';
// Workers terminated in the middle of a call, many times for every export: the host lives.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { host, panescout, addonPath } = require('./load.js');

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
    for (let round = 0; round < ROUNDS; ++round) {
      const worker = new Worker(`
        const ps = require(${JSON.stringify(addonPath)});
        const W = ${windowId};
        require('node:worker_threads').parentPort.postMessage('running');
        for (;;) { try { ${call}; } catch {} }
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
    assert.equal(Array.isArray(panescout.getAllWindows()), true, name);
  }
});
