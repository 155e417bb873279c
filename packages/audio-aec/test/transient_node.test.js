'use strict';
// TransientNode: the click suppressor on its own, as the host sees it.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const { TransientNode, GateNode } = require(path.join(outDir(), 'sonalith.node'));

const RATE = 48000;
const LOOKAHEAD = 144;

// Deterministic low-level white noise.
function noise(n, level, seed = 1) {
  const out = new Float32Array(n);
  let state = seed >>> 0;
  for (let i = 0; i < n; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    out[i] = level * ((state >>> 8) / 8388608 - 1);
  }
  return out;
}

test('mode 0, and any mode of 4 or more, passes blocks unchanged and undelayed', () => {
  const input = noise(500, 0.5);
  for (const mode of [0, 4, 7, -1, 2 ** 32 + 9]) {
    const node = new TransientNode(mode, RATE);
    assert.deepEqual(node.process(input), input, `mode ${mode}`);
    assert.equal(node.state(), null);
  }
});

test('a fresh node delays by 144 samples and fades in over 240', () => {
  const node = new TransientNode(2, RATE);
  const input = noise(960, 0.25);
  const copy = Float32Array.from(input);
  const out = node.process(input);
  assert.ok(out instanceof Float32Array);
  assert.notEqual(out.buffer, input.buffer);
  assert.equal(out.length, input.length);
  assert.deepEqual(input, copy, 'the argument is not changed');
  for (let i = 0; i < LOOKAHEAD; i++) assert.equal(out[i], 0);
  assert.ok(Math.abs(out[LOOKAHEAD] - (145 / 240) * input[0]) < 1e-7);
  for (let i = 240; i < out.length; i++) assert.equal(out[i], input[i - LOOKAHEAD]);
});

test('the delay runs on across calls and reads only a view\'s own samples', () => {
  const node = new TransientNode(1, RATE);
  const backing = noise(1200, 0.3, 5);
  const first = node.process(backing.subarray(100, 700));
  const second = node.process(backing.subarray(700, 1200));
  assert.equal(first.length, 600);
  assert.equal(second.length, 500);
  for (let i = 0; i < LOOKAHEAD; i++) assert.equal(second[i], backing[700 - LOOKAHEAD + i]);
  assert.equal(node.process(new Float32Array(0)).length, 0);
});

test('an impulse after a second of low noise is ducked and counted', () => {
  const cases = [
    { mode: 1, level: 'low', depthDb: -12 },
    { mode: 2, level: 'medium', depthDb: -20 },
    { mode: 3, level: 'high', depthDb: -30 },
  ];
  for (const c of cases) {
    const node = new TransientNode(c.mode, RATE);
    node.process(noise(RATE, 1e-3));
    assert.deepEqual(node.state(), {
      level: c.level, ducked: 0, aborted: 0, ducking: false, lastDepthDb: 0, latencyMs: 3,
    });
    const click = noise(200, 1e-3, 9);
    click[0] = 1;
    node.process(click);
    const during = node.state();
    assert.equal(during.ducked, 1);
    assert.equal(during.ducking, true);
    node.process(noise(16000, 1e-3, 11));
    const after = node.state();
    assert.deepEqual(Object.keys(after), ['level', 'ducked', 'aborted', 'ducking', 'lastDepthDb', 'latencyMs']);
    assert.equal(after.ducking, false);
    assert.equal(after.aborted, 0);
    assert.ok(Math.abs(after.lastDepthDb - c.depthDb) < 1e-9, `${c.level}: ${after.lastDepthDb}`);
  }
});

test('latencyMs is 3 at every sample rate', () => {
  for (const rate of [8000, 44100, 96000]) assert.equal(new TransientNode(3, rate).state().latencyMs, 3);
});

test('arguments and this are checked', () => {
  const cases = [
    { run: () => new TransientNode(), code: 'NumberExpected' },
    { run: () => new TransientNode(2), code: 'NumberExpected' },
    { run: () => new TransientNode('2', RATE), code: 'NumberExpected' },
    { run: () => new TransientNode(2, RATE).process(new Int16Array(4)), code: 'InvalidArg',
      message: 'Expected Float32Array, got Int16Array' },
    { run: () => new TransientNode(2, RATE).process([0.1, 0.2]), message: 'Get TypedArray info failed' },
    { run: () => TransientNode.prototype.state.call(new GateNode()), code: 'InvalidArg',
      message: 'Value is not an instance of class `TransientNode`' },
    { run: () => TransientNode.prototype.process.call({}, new Float32Array(1)),
      message: 'Failed to unwrap exclusive reference of `TransientNode` type from napi value' },
  ];
  for (const c of cases) {
    assert.throws(c.run, (err) => {
      assert.ok(err instanceof Error);
      if (c.code) assert.equal(err.code, c.code);
      if (c.message) assert.equal(err.message, c.message);
      return true;
    });
  }
});
