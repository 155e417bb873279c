'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const { DenoiseNode } = require(path.join(outDir(), 'sonalith.node'));

const FRAME = 480;

// A tone in steady noise, so that the suppressor changes the samples.
function noisyTone(n, seed = 1) {
  const s = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    s[i] = 0.2 * Math.sin((2 * Math.PI * 220 * i) / 48000) + 0.1 * (seed / 2 ** 32 - 0.5);
  }
  return s;
}

function rms(s) {
  let sum = 0;
  for (const x of s) sum += x * x;
  return Math.sqrt(sum / s.length);
}

test('blocks shorter than a frame come back unchanged and do not touch the history', () => {
  for (const n of [0, 1, 479]) {
    const node = new DenoiseNode();
    const short = noisyTone(n, 9);
    const out = node.process(short);
    assert.deepEqual(out, short, `${n} samples`);
    assert.deepEqual(node.process(noisyTone(FRAME)), new DenoiseNode().process(noisyTone(FRAME)));
  }
});

test('1000 samples: two frames suppressed, the last 40 returned exactly as given', () => {
  const input = noisyTone(1000);
  const out = new DenoiseNode().process(input);
  assert.equal(out.length, 1000);
  assert.deepEqual(out.subarray(0, 960), new DenoiseNode().process(input.subarray(0, 960)));
  assert.deepEqual(out.subarray(960), input.subarray(960));
  assert.notDeepEqual(out.subarray(0, 960), input.subarray(0, 960));
});

test('960 samples at once equal two frames given one after the other', () => {
  const input = noisyTone(960, 4);
  const node = new DenoiseNode();
  const first = node.process(input.subarray(0, FRAME));
  const second = node.process(input.subarray(FRAME));
  const whole = new DenoiseNode().process(input);
  assert.deepEqual(whole.subarray(0, FRAME), first);
  assert.deepEqual(whole.subarray(FRAME), second);
});

test('two fresh nodes given the same blocks return the same samples', () => {
  const a = new DenoiseNode();
  const b = new DenoiseNode();
  for (let k = 0; k < 5; k++) {
    const block = noisyTone(960, 20 + k);
    assert.deepEqual(a.process(block), b.process(block));
  }
});

test('the input array is not modified and steady noise is suppressed', () => {
  const noise = new Float32Array(48000);
  let seed = 5;
  for (let i = 0; i < noise.length; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    noise[i] = 0.05 * (seed / 2 ** 31 - 1);
  }
  const copy = Float32Array.from(noise);
  const out = new DenoiseNode().process(noise);
  assert.deepEqual(noise, copy);
  assert.ok(rms(out.subarray(24000)) < 0.25 * rms(noise.subarray(24000)));
});

test('wrong arguments throw before the suppressor runs', () => {
  const node = new DenoiseNode();
  assert.throws(() => node.process(new Float64Array(480)), {
    code: 'InvalidArg', message: 'Expected Float32Array, got Float64Array' });
  assert.throws(() => node.process(), { message: 'Get TypedArray info failed' });
  // The failed calls left the history alone.
  assert.deepEqual(node.process(noisyTone(FRAME)), new DenoiseNode().process(noisyTone(FRAME)));
});
