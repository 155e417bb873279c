'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith } = require('./load-sonalith.js');

const { PeakLimiterNode, clampToFullScale } = sonalith();
const f32 = Math.fround;

test('limits the first sample over the ceiling to it and releases towards unity', () => {
  const ceilingDb = 20 * Math.log10(0.5);
  const limiter = new PeakLimiterNode(ceilingDb, 50);
  const out = limiter.process(new Float32Array([0.1, 0.8, 0.1]), 48000);
  const ceiling = Math.pow(10, ceilingDb / 20);
  const g = ceiling / f32(0.8);
  const k = Math.exp(-1 / (48000 * (50 / 1000)));
  assert.deepEqual(Array.from(out), [f32(0.1), f32(g * f32(0.8)), f32((g + (1 - k) * (1 - g)) * f32(0.1))]);
  assert.equal(out[1], 0.5);
});

test('with a 0 dB ceiling an in-range block after construction or reset is unchanged', () => {
  const limiter = new PeakLimiterNode(0, 50);
  const block = new Float32Array([1, -1, 0.3, -0, 0.99]);
  assert.deepEqual(limiter.process(block, 48000), block);
  limiter.process(new Float32Array([4]), 48000);
  assert.equal(limiter.reset(), undefined);
  assert.deepEqual(limiter.process(block, 48000), block);
});

test('the input array is never modified', () => {
  const limiter = new PeakLimiterNode(-6, 50);
  const block = new Float32Array([0.9, -0.9]);
  limiter.process(block, 48000);
  assert.deepEqual(Array.from(block), [f32(0.9), f32(-0.9)]);
});

test('an empty block gives an empty array, also with a new sample rate', () => {
  const limiter = new PeakLimiterNode(0, 0);
  const out = limiter.process(new Float32Array(0), 44100);
  assert.ok(out instanceof Float32Array);
  assert.equal(out.length, 0);
  assert.equal(clampToFullScale(new Float32Array(0)).length, 0);
});

test('clampToFullScale maps non-finite and out-of-range samples', () => {
  const out = clampToFullScale(new Float32Array([NaN, Infinity, -Infinity, 1.5, -2, 0.25, -0]));
  assert.deepEqual(Array.from(out), [0, 0, 0, 1, -1, 0.25, -0]);
  assert.ok(Object.is(out[6], -0));
});
