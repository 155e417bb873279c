'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadHost } = require('./load-host.js');

const host = loadHost();

// Polls without asserting any duration: the limit only turns a hang into a failure.
async function eventually(check, limitMs = 10000) {
  const end = Date.now() + limitMs;
  while (!check()) {
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  return true;
}

test.beforeEach(() => host.reset());

test('the JavaScript main thread is the main thread', () => {
  assert.equal(host.selfTest.isMainThread(), true);
});

test('pump runs main-queue work posted from a background thread, on the JS thread', () => {
  host.selfTest.postToMainQueueFromThread(3);
  assert.deepEqual(host.selfTest.mainQueueRecord(), { ran: 0, onMainThread: 0 });
  assert.equal(host.pump(), 3);
  assert.deepEqual(host.selfTest.mainQueueRecord(), { ran: 3, onMainThread: 3 });
  assert.equal(host.pump(), 0, 'nothing left to run');
});

test('work posted from another thread runs by itself once the event loop turns', async () => {
  host.selfTest.postToMainQueueFromThread(2);
  assert.ok(await eventually(() => host.selfTest.mainQueueRecord().ran === 2));
  assert.equal(host.selfTest.mainQueueRecord().onMainThread, 2);
});

test('run-loop timers of the JS thread fire from the event loop', async () => {
  host.selfTest.addRunLoopTimer(0.02);
  assert.equal(host.selfTest.timerFirings(), 0);
  assert.ok(await eventually(() => host.selfTest.timerFirings() === 1));
});
