'use strict';
// The environment-teardown flag is process-wide, so this file runs alone in its own process.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { host, framepump, sleep, waitFor, freshWorld, recordingStream } = require('./helpers.js');

const workerScript = `
  const { parentPort } = require('node:worker_threads');
  const h = require(${JSON.stringify(require.resolve('./helpers.js'))});
  const stream = new h.framepump.CoreGraphicsStream({
    windowId: ${'${WINDOW}'}, frameRate: 120,
    onFrame: () => parentPort.postMessage('frame'),
    onStatus: () => {}, onError: () => {},
  });
  h.framepump.subscribeToSpaceChanges(() => parentPort.postMessage('space'));
  stream.start();
`;

test('a Worker that captures and ends leaves nothing running or queued for it', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 1280, 720] });
  const worker = new Worker(workerScript.replace('${WINDOW}', String(w)), { eval: true });
  let frames = 0;
  worker.on('message', (m) => { if (m === 'frame') ++frames; });
  await waitFor(() => frames >= 3);
  assert.equal(host.spaces.observerCount(), 1);
  await worker.terminate();

  // The Worker's subscription went with it, and its capture stopped: the pool sees no more grabs.
  assert.equal(host.spaces.observerCount(), 0);
  host.spaces.change();
  const settled = framepump.getBufferPoolStats();
  await sleep(150);
  const later = framepump.getBufferPoolStats();
  assert.equal(later.totalReused + later.totalAllocated, settled.totalReused + settled.totalAllocated);

  // The teardown flag is process-wide: nothing of the deliverable queues to JavaScript any more.
  const { stream, log } = recordingStream({ windowId: w });
  stream.start();
  await sleep(100);
  stream.stop();
  assert.deepEqual(log, []);
});
