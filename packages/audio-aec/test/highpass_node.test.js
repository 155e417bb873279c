'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const sonalith = require(path.join(outDir(), 'sonalith.node'));
const { HighpassNode } = sonalith;

function signal(n, seed = 1) {
  const s = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    s[i] = 0.2 + 0.5 * Math.sin(0.01 * i) + 0.1 * (seed / 2 ** 32 - 0.5);
  }
  return s;
}

function concat(a, b) {
  const out = new Float32Array(a.length + b.length);
  out.set(a);
  out.set(b, a.length);
  return out;
}

test('cutoff 0 at sample rate 0 passes blocks through unchanged', () => {
  const node = new HighpassNode(0, 0);
  const input = signal(1000);
  assert.deepEqual(node.process(input), input);
});

test('100 Hz at 48 kHz: impulse response starts with b0 and DC decays towards 0', () => {
  const w0 = (100 * 6.283185307179586) / 48000;
  const alpha = Math.sin(w0) / 1.414;
  const b0 = ((Math.cos(w0) + 1) * 0.5) / (alpha + 1);
  const impulse = new HighpassNode(100, 48000).process(new Float32Array([1, 0]));
  assert.equal(impulse[0], Math.fround(b0));
  assert.equal(impulse[0], Math.fround(0.9907853255903973));

  const dc = new HighpassNode(100, 48000).process(new Float32Array(48000).fill(0.5));
  assert.ok(dc[0] > 0.4);
  assert.ok(Math.abs(dc[dc.length - 1]) < 1e-6);
});

test('a block filtered whole or in two calls gives the same samples', () => {
  const input = signal(1000);
  const whole = new HighpassNode(120, 48000).process(input);
  for (const split of [1, 333, 480, 999]) {
    const node = new HighpassNode(120, 48000);
    const joined = concat(node.process(input.subarray(0, split)), node.process(input.subarray(split)));
    assert.deepEqual(joined, whole, `split at ${split}`);
  }
});

test('reset gives the output of a fresh node', () => {
  const node = new HighpassNode(100, 48000);
  node.process(signal(500, 7));
  assert.equal(node.reset(), undefined);
  assert.deepEqual(node.process(signal(500)), new HighpassNode(100, 48000).process(signal(500)));
});

test('an empty block gives an empty array and leaves the state alone', () => {
  const node = new HighpassNode(100, 48000);
  const reference = new HighpassNode(100, 48000);
  node.process(signal(100));
  reference.process(signal(100));
  const empty = node.process(new Float32Array(0));
  assert.ok(empty instanceof Float32Array);
  assert.equal(empty.length, 0);
  assert.deepEqual(node.process(signal(100, 3)), reference.process(signal(100, 3)));
});

test('the input keeps its values and a subarray view is read on its own', () => {
  const backing = signal(300);
  const view = backing.subarray(100, 200);
  const before = Float32Array.from(backing);
  const out = new HighpassNode(100, 48000).process(view);
  assert.deepEqual(backing, before);
  assert.equal(out.length, 100);
  assert.notEqual(out.buffer, backing.buffer);
  assert.deepEqual(out, new HighpassNode(100, 48000).process(Float32Array.from(view)));
});

test('arguments that do not convert throw in the library error form', () => {
  const node = new HighpassNode(100, 48000);
  const cases = [
    [() => new HighpassNode('100', 48000), 'NumberExpected'],
    [() => new HighpassNode(100), 'NumberExpected'],
    [() => node.process(new Int16Array(4)), 'InvalidArg', 'Expected Float32Array, got Int16Array'],
    [() => node.process([0, 1]), undefined, 'Get TypedArray info failed'],
  ];
  for (const [call, code, message] of cases) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof Error);
      if (code) assert.equal(error.code, code);
      if (message) assert.equal(error.message, message);
      return true;
    });
  }
});
