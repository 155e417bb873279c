'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadHost } = require('./load-host.js');

const host = loadHost();
const call = (name) => host.selfTest.facadeCall(name);

test.beforeEach(() => host.reset());

test('faults: null, status, raise and times, with call counters', () => {
  const cases = [
    { fault: { kind: 'null' }, result: null },
    { fault: { kind: 'status', status: -50 }, result: -50 },
    { fault: { kind: 'raise', name: 'NSInvalidArgumentException', reason: 'bad window' },
      result: 'NSInvalidArgumentException: bad window' },
  ];
  for (const { fault, result } of cases) {
    host.reset();
    host.faults.set('CGWindowListCreateImage', { ...fault, times: 1 });
    assert.equal(call('CGWindowListCreateImage'), result, fault.kind);
    assert.equal(call('CGWindowListCreateImage'), 'ok', `${fault.kind} fires once`);
    assert.equal(host.faults.count('CGWindowListCreateImage'), 2);
  }
  host.faults.set('X', { kind: 'null' });
  host.faults.clear('X');
  assert.equal(call('X'), 'ok');
  assert.equal(host.faults.count('never-called'), 0);
});

test('faults: a held call waits until released', async () => {
  const { Worker } = require('node:worker_threads');
  host.faults.set('SCStream.stopCapture', { kind: 'hold' });
  // The held call runs in a Worker, since it blocks its thread.
  const worker = new Worker(
    `const host = require(${JSON.stringify(require('./load-host.js').hostPath)});
     require('node:worker_threads').parentPort.postMessage(host.selfTest.facadeCall('SCStream.stopCapture'));`,
    { eval: true });
  const reply = new Promise((resolve) => worker.once('message', resolve));
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  const end = Date.now() + 10000;
  while (host.faults.held('SCStream.stopCapture') < 1 && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.equal(host.faults.held('SCStream.stopCapture'), 1);
  host.faults.release('SCStream.stopCapture');
  assert.equal(await reply, 'ok');
  await exited;
});

test('faults.set rejects malformed faults with a TypeError', () => {
  assert.throws(() => host.faults.set('X', { kind: 'explode' }), TypeError);
  assert.throws(() => host.faults.set('X', { kind: 'status' }), TypeError);
  assert.throws(() => host.faults.set(42, { kind: 'null' }), TypeError);
  assert.throws(() => host.faults.set('X', { kind: 'null', times: 0 }), TypeError);
  assert.throws(() => host.setRoot(5), TypeError);
});

test('log: lines are recorded, cleared, and emptied by reset', () => {
  call('A');
  call('B');
  assert.deepEqual(host.log.lines(), ['A: ok', 'B: ok']);
  host.log.clear();
  assert.deepEqual(host.log.lines(), []);
  call('C');
  host.reset();
  assert.deepEqual(host.log.lines(), []);
});
