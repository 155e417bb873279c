'use strict';
// How every export of the audio library is entered: enum object, conversions, `this` checks,
// error forms and results.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');
const { sonalith, sonalithPath } = require('./load-sonalith.js');
const { workerReply } = require('./worker_reply.js');

const m = sonalith();

function throwsWith(fn, message, code) {
  assert.throws(fn, (err) => {
    assert.ok(err instanceof Error);
    assert.equal(err.message, message);
    assert.equal(err.code, code);
    return true;
  });
}

test('module-level exports come first, in load order', () => {
  const keys = Object.keys(m);
  assert.deepEqual(keys.slice(0, 2), ['AecKind', 'clampToFullScale']);
  assert.equal(typeof m.PeakLimiterNode, 'function');
  assert.equal(m.PeakLimiterNode.name, 'PeakLimiterNode');
});

test('AecKind members are hidden, read-only numbers', () => {
  assert.deepEqual(Object.keys(m.AecKind), []);
  assert.equal(m.AecKind.Reference, 0);
  assert.equal(m.AecKind.Standalone, 1);
  assert.throws(() => {
    'use strict';
    m.AecKind.Reference = 5;
  }, TypeError);
  assert.equal(m.AecKind.Reference, 0);
  assert.throws(() => delete m.AecKind.Standalone, TypeError);
  const descriptor = Object.getOwnPropertyDescriptor(m.AecKind, 'Standalone');
  assert.deepEqual(descriptor, { value: 1, writable: false, enumerable: false, configurable: false });
});

test('methods sit on the prototype as writable, enumerable, configurable functions', () => {
  for (const name of ['process', 'reset']) {
    const d = Object.getOwnPropertyDescriptor(m.PeakLimiterNode.prototype, name);
    assert.equal(typeof d.value, 'function');
    assert.equal(d.value.name, name);
    assert.equal(d.writable && d.enumerable && d.configurable, true);
  }
});

test('typed arrays of another element kind are refused by kind', () => {
  const cases = [
    [Int8Array, 'Int8'], [Uint8Array, 'Uint8'], [Uint8ClampedArray, 'Uint8Clamped'],
    [Int16Array, 'Int16'], [Uint16Array, 'Uint16'], [Int32Array, 'Int32'],
    [Uint32Array, 'Uint32'], [Float64Array, 'Float64'], [BigInt64Array, 'BigInt64'],
    [BigUint64Array, 'BigUint64'],
  ];
  for (const [Kind, name] of cases) {
    throwsWith(() => m.clampToFullScale(new Kind(4)), `Expected Float32Array, got ${name}Array`, 'InvalidArg');
  }
});

test('a value that is not a typed array reports the Node-API status', () => {
  for (const value of [undefined, null, 3, 'abc', [1, 2], {}]) {
    throwsWith(() => m.clampToFullScale(value), 'Get TypedArray info failed', 'InvalidArg');
  }
});

test('a subarray view is read from its own offset and length only', () => {
  const whole = new Float32Array([9, 9, 0.5, 2, -3, 9]);
  const out = m.clampToFullScale(whole.subarray(2, 5));
  assert.deepEqual(Array.from(out), [0.5, 1, -1]);
  assert.deepEqual(Array.from(whole), [9, 9, 0.5, 2, -3, 9]);
});

test('results are new Float32Arrays over their own buffers', () => {
  const input = new Float32Array([0.1, 0.2]);
  const a = m.clampToFullScale(input);
  const b = m.clampToFullScale(input);
  assert.ok(a instanceof Float32Array);
  assert.notEqual(a.buffer, b.buffer);
  assert.equal(a.byteOffset, 0);
  assert.equal(a.buffer.byteLength, 8);
});

test('numbers convert NaN and infinities; other types fail with NumberExpected', () => {
  const limiter = new m.PeakLimiterNode(0, 50);
  assert.equal(limiter.process(new Float32Array([0.5]), Infinity)[0], 0.5);
  // A NaN rate reaches the limiter, which then releases at once instead of poisoning its gain.
  assert.deepEqual(Array.from(new m.PeakLimiterNode(0, 50).process(new Float32Array([2, 0.5]), NaN)), [1, 0.5]);
  for (const bad of ['48000', undefined, null, {}, 1n]) {
    assert.throws(() => limiter.process(new Float32Array([0.5]), bad), (e) => e.code === 'NumberExpected');
  }
  assert.throws(() => new m.PeakLimiterNode(), (e) => e.code === 'NumberExpected');
});

test('extra arguments are ignored', () => {
  const limiter = new m.PeakLimiterNode(0, 50, 'extra', 4);
  assert.equal(limiter.process(new Float32Array([0.25]), 48000, 'extra').length, 1);
});

test('a foreign `this` fails before anything runs', () => {
  const { process, reset } = m.PeakLimiterNode.prototype;
  const unwrap = 'Failed to unwrap exclusive reference of `PeakLimiterNode` type from napi value';
  throwsWith(() => process.call({}, new Float32Array(1), 48000), unwrap, 'InvalidArg');
  throwsWith(() => reset.call(Object.create(m.PeakLimiterNode.prototype)), unwrap, 'InvalidArg');
  if (m.HighpassNode) {
    const other = new m.HighpassNode(100, 48000);
    throwsWith(() => process.call(other, new Float32Array(1), 48000),
      'Value is not an instance of class `PeakLimiterNode`', 'InvalidArg');
  }
});

test('argument conversion is checked before `this`', () => {
  const { process } = m.PeakLimiterNode.prototype;
  throwsWith(() => process.call({}, new Int16Array(1), 48000), 'Expected Float32Array, got Int16Array', 'InvalidArg');
});

test('a failed call leaves the node exactly as it was', () => {
  const reference = new m.PeakLimiterNode(0, 20);
  const probed = new m.PeakLimiterNode(0, 20);
  const loud = new Float32Array([2, 0.9]);
  reference.process(loud, 48000);
  probed.process(loud, 48000);
  assert.throws(() => probed.process(new Float32Array([0.5]), 'fast'));
  assert.throws(() => probed.process(new Uint8Array([1]), 48000));
  const next = new Float32Array([0.5, 0.6, 0.7]);
  assert.deepEqual(probed.process(next, 48000), reference.process(next, 48000));
});

test('the library also loads directly as a shared library', () => {
  const mod = { exports: {} };
  process.dlopen(mod, path.join(outDir(), 'libsonalith.so'));
  assert.deepEqual(Array.from(mod.exports.clampToFullScale(new Float32Array([3]))), [1]);
});

test('each Worker environment builds its own exports', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const m = require(workerData);
    const limiter = new m.PeakLimiterNode(0, 50);
    parentPort.postMessage(Array.from(limiter.process(new Float32Array([2, 0.5]), 48000)));
  `;
  const message = await workerReply(source, sonalithPath());
  assert.equal(message[0], 1);
  assert.ok(message[1] < 0.5);
});

test('a class constructor called without new wraps nothing', () => {
  const message = 'Class constructor `PeakLimiterNode` cannot be invoked without `new`';
  throwsWith(() => m.PeakLimiterNode(0, 50), message, 'InvalidArg');
  const target = {};
  throwsWith(() => m.PeakLimiterNode.call(target, 0, 50), message, 'InvalidArg');
  // Neither the exports object nor the borrowed `this` became an instance.
  throwsWith(() => m.PeakLimiterNode.prototype.reset.call(target),
    'Failed to unwrap exclusive reference of `PeakLimiterNode` type from napi value', 'InvalidArg');
  throwsWith(() => m.PeakLimiterNode.prototype.reset.call(m),
    'Failed to unwrap exclusive reference of `PeakLimiterNode` type from napi value', 'InvalidArg');
  class Softer extends m.PeakLimiterNode {}
  assert.deepEqual(Array.from(new Softer(0, 50).process(new Float32Array([2]), 48000)), [1]);
});
