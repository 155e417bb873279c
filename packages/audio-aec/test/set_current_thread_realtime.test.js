'use strict';
// setCurrentThreadRealtime through Node: the policy lands on the calling thread, in timebase ticks.
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith, sonalithPath } = require('./load-sonalith.js');
const { workerReply } = require('./worker_reply.js');
const { loadHost, hostPath } = require('../../../platform/host/test/load-host.js');

const m = sonalith();
const host = loadHost();

test.beforeEach(() => host.reset());
test.afterEach(() => {
  // The thread port's reference is given back whatever the outcome.
  assert.equal(host.mach.threadPortReferences(), 0);
});

test('the policy is given in ticks of the timebase', () => {
  const cases = [
    [125, 3, { period: 240000, computation: 48000, constraint: 120000, preemptible: 1 }],
    [1, 1, { period: 10000000, computation: 2000000, constraint: 5000000, preemptible: 1 }],
  ];
  for (const [numer, denom, policy] of cases) {
    host.mach.setTimebase(numer, denom);
    const result = m.setCurrentThreadRealtime('audio');
    assert.deepEqual(result, { granted: true, class: 'time-constraint' });
    assert.deepEqual(Object.keys(result), ['granted', 'class']);
    assert.deepEqual(host.mach.threadPolicy(), policy, `${numer}/${denom}`);
  }
});

test('a refused policy is reported, keys in order', () => {
  host.faults.set('thread_policy_set', { kind: 'status', status: 4 });
  const result = m.setCurrentThreadRealtime();
  assert.deepEqual(Object.keys(result), ['granted', 'class', 'error']);
  assert.deepEqual(result, { granted: false, class: 'time-constraint', error: 'thread_policy_set returned 4' });
  for (const key of Object.keys(result)) {
    const d = Object.getOwnPropertyDescriptor(result, key);
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [true, true, true], key);
  }
  host.faults.set('thread_policy_set', { kind: 'status', status: -308 });
  assert.equal(m.setCurrentThreadRealtime(null).error, 'thread_policy_set returned -308');
  assert.equal(host.mach.threadPolicy(), null);
});

test('a timebase that cannot be read or has no numerator gives no policy', () => {
  host.faults.set('mach_timebase_info', { kind: 'status', status: 5, times: 1 });
  assert.deepEqual(m.setCurrentThreadRealtime(),
    { granted: false, class: 'time-constraint', error: 'mach_timebase_info failed' });
  host.mach.setTimebase(0, 1);
  assert.equal(m.setCurrentThreadRealtime().error, 'mach_timebase_info failed');
  assert.equal(host.faults.count('thread_policy_set'), 0);
  assert.equal(host.mach.threadPolicy(), null);
});

test('a label that is not a string throws and changes no scheduling', () => {
  assert.throws(() => m.setCurrentThreadRealtime(42), (err) => err instanceof Error && err.code === 'StringExpected');
  assert.equal(host.faults.count('mach_timebase_info'), 0);
  assert.equal(host.mach.threadPolicy(), null);
});

test('only the calling thread is promoted', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const host = require(workerData.host);
    const m = require(workerData.sonalith);
    const result = m.setCurrentThreadRealtime('worker');
    parentPort.postMessage({ result, policy: host.mach.threadPolicy(), references: host.mach.threadPortReferences() });
  `;
  host.mach.setTimebase(125, 3);
  const reply = await workerReply(source, { host: hostPath, sonalith: sonalithPath() });
  assert.equal(reply.result.granted, true);
  assert.equal(reply.policy.period, 240000);
  assert.equal(reply.references, 0);
  assert.equal(host.mach.threadPolicy(), null);
});
