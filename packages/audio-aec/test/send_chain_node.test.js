'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const { SendChainNode, HighpassNode, DenoiseNode } = require(path.join(outDir(), 'sonalith.node'));

const RATE = 48000;

function micBlock(n, seed = 1) {
  const s = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    s[i] = 0.3 * Math.sin((2 * Math.PI * 180 * i) / RATE) + 0.05 * (seed / 2 ** 32 - 0.5);
  }
  return s;
}

// configure() arguments as an object, so that each test names only what it changes.
function configure(node, options = {}) {
  const o = {
    hpEnabled: false, hpCutoffHz: 100, clampEnabled: true, gateEnabled: false, gateMinThreshold: 0.002,
    gateHoldMs: 200, gateStrengthDb: 12, denoiseEnabled: false, voiceEnabled: false, pitchSemitones: 0,
    formantSemitones: 0, transientMode: undefined, ...options,
  };
  return node.configure(o.hpEnabled, o.hpCutoffHz, o.clampEnabled, o.gateEnabled, o.gateMinThreshold,
    o.gateHoldMs, o.gateStrengthDb, o.denoiseEnabled, o.voiceEnabled, o.pitchSemitones, o.formantSemitones,
    o.transientMode);
}

test('the class has exactly its constructor and four methods', () => {
  assert.deepEqual(Object.getOwnPropertyNames(SendChainNode.prototype).sort(),
    ['clickFilterState', 'configure', 'constructor', 'gateState', 'process']);
});

test('a new node only clamps, and reports no gate or click state', () => {
  const node = new SendChainNode(RATE);
  const input = new Float32Array([NaN, Infinity, -Infinity, 1.5, -2, 0.25, -0, 0.999]);
  const out = node.process(input, 0);
  assert.deepEqual(out, new Float32Array([0, 0, 0, 1, -1, 0.25, -0, Math.fround(0.999)]));
  assert.ok(Object.is(out[6], -0));
  assert.ok(Number.isNaN(input[0]), 'the argument is not changed');
  assert.equal(node.gateState(), null);
  assert.equal(node.clickFilterState(), null);
});

test('an empty block gives an empty array and moves no state', () => {
  const node = new SendChainNode(RATE);
  configure(node, { gateEnabled: true, hpEnabled: true });
  const out = node.process(new Float32Array(0), 1e6);
  assert.ok(out instanceof Float32Array);
  assert.equal(out.length, 0);
  // The learning window would have started at 1e6; it starts at the first real block instead.
  node.process(new Float32Array(480).fill(1e-4), 0);
  node.process(new Float32Array(480).fill(1e-4), 1500);
  assert.equal(node.gateState().openAt, 0.002);
});

test('transientMode selects the click suppressor level or switches it off', () => {
  const cases = [[undefined, null], [null, null], [0, null], [1, 'low'], [2, 'medium'], [3, 'high'], [4, null],
    [7, null], [-1, null]];
  for (const [mode, level] of cases) {
    const node = new SendChainNode(RATE);
    assert.equal(configure(node, { transientMode: mode }), undefined);
    const state = node.clickFilterState();
    if (level === null) {
      assert.equal(state, null, `mode ${mode}`);
    } else {
      assert.deepEqual(state, { level, ducked: 0, aborted: 0, ducking: false, lastDepthDb: 0, latencyMs: 3 });
      assert.deepEqual(Object.keys(state), ['level', 'ducked', 'aborted', 'ducking', 'lastDepthDb', 'latencyMs']);
    }
  }
  // Omitting the twelfth argument altogether also means off.
  const node = new SendChainNode(RATE);
  node.configure(false, 100, true, false, 0.002, 200, 12, false, false, 0, 0);
  assert.equal(node.clickFilterState(), null);
});

test('gateState before any block, and openAt once the floor has been learned', () => {
  const node = new SendChainNode(RATE);
  configure(node, { gateEnabled: true, gateStrengthDb: 50 });
  const state = node.gateState();
  assert.deepEqual(state, { open: true, gain: 1, floor: 0.0005, strengthDb: 50 });
  assert.deepEqual(Object.keys(state), ['open', 'gain', 'floor', 'strengthDb']);

  configure(node, { gateEnabled: true, gateStrengthDb: 12 });
  for (let t = 0; t <= 1500; t += 10) node.process(new Float32Array(480).fill(1e-4), t);
  const learned = node.gateState();
  assert.deepEqual(Object.keys(learned), ['open', 'gain', 'floor', 'strengthDb', 'openAt']);
  assert.equal(learned.floor, 0.0005);
  assert.equal(learned.openAt, 0.002);

  configure(node, { gateEnabled: false });
  assert.equal(node.gateState(), null);
});

test('stages run high-pass, noise suppressor, clamp in that order', () => {
  const node = new SendChainNode(RATE);
  configure(node, { hpEnabled: true, hpCutoffHz: 150, denoiseEnabled: true });
  const highpass = new HighpassNode(150, RATE);
  const denoise = new DenoiseNode();
  for (let k = 0; k < 3; k++) {
    const input = micBlock(1000, k + 1).map((x) => 4 * x); // loud enough to clip
    const expected = denoise.process(highpass.process(input)).map((x) => Math.max(-1, Math.min(1, x)));
    assert.deepEqual(node.process(input, 10 * k), expected, `block ${k}`);
  }
});

test('switching the high-pass off and on again starts it from silence', () => {
  const node = new SendChainNode(RATE);
  configure(node, { hpEnabled: true, hpCutoffHz: 100 });
  node.process(micBlock(480), 0);
  configure(node, { hpEnabled: false });
  const bypassed = micBlock(200, 3);
  assert.deepEqual(node.process(bypassed, 10), bypassed);
  configure(node, { hpEnabled: true, hpCutoffHz: 100 });
  assert.deepEqual(node.process(micBlock(480, 2), 20), new HighpassNode(100, RATE).process(micBlock(480, 2)));
});

// The engine's latency, over which the voice stage cross-fades, and a delay of whole analysis
// intervals at least that long: the engine shifts a delayed input into an equally delayed output.
const VOICE_FADE = 2879;
const WHOLE_INTERVALS_PAST_FADE = 2880;

function voiceChain(pitchSemitones) {
  const node = new SendChainNode(RATE);
  configure(node, { voiceEnabled: true, pitchSemitones, clampEnabled: false });
  return node;
}

// The shifted signal alone: the same input behind silence, read once the fade is over.
function shiftedAlone(input, pitchSemitones) {
  const delayed = new Float32Array(WHOLE_INTERVALS_PAST_FADE + input.length);
  delayed.set(input, WHOLE_INTERVALS_PAST_FADE);
  return voiceChain(pitchSemitones).process(delayed, 0).subarray(WHOLE_INTERVALS_PAST_FADE);
}

test('the voice stage fades in from the unshifted input', () => {
  const f32 = Math.fround;
  const node = voiceChain(30);
  const input = micBlock(4800);
  const out = new Float32Array(input.length);
  for (let at = 0; at < input.length; at += 480) out.set(node.process(input.subarray(at, at + 480), at / 48), at);
  assert.equal(out[0], input[0]);
  // Every sample is the linear cross-fade of dry and shifted, counted across blocks.
  const wet = shiftedAlone(input, 30);
  for (let p = 0; p < input.length; p++) {
    const h = p < VOICE_FADE ? f32(p / VOICE_FADE) : 1;
    assert.equal(out[p], f32(f32(f32(1 - h) * input[p]) + f32(h * wet[p])), `sample ${p}`);
  }
  // Switched off: the next block is the unshifted signal, without fade-out.
  configure(node, { voiceEnabled: false, pitchSemitones: 30, clampEnabled: false });
  const next = micBlock(480, 8);
  assert.deepEqual(node.process(next, 100), next);
  // Switched on again: the fade and the engine start over.
  configure(node, { voiceEnabled: true, pitchSemitones: 30, clampEnabled: false });
  assert.deepEqual(node.process(input, 200), voiceChain(30).process(input, 0));
});

test('two chains with the voice stage on do not hear each other', () => {
  // A call and a preview side by side, their blocks interleaved.
  const call = voiceChain(5);
  const preview = voiceChain(-7);
  const callInput = micBlock(9600, 3);
  const previewInput = micBlock(9600, 4).map((v) => 0.5 * v);
  const callOut = [];
  const previewOut = [];
  for (let at = 0; at < callInput.length; at += 480) {
    callOut.push(...call.process(callInput.subarray(at, at + 480), at / 48));
    previewOut.push(...preview.process(previewInput.subarray(at, at + 480), at / 48));
  }
  assert.deepEqual(callOut, Array.from(voiceChain(5).process(callInput, 0)));
  assert.deepEqual(previewOut, Array.from(voiceChain(-7).process(previewInput, 0)));

  // A preview that is silent stays silent however loud the call.
  const silent = voiceChain(-7);
  const loud = voiceChain(5);
  for (let at = 0; at < callInput.length; at += 480) {
    loud.process(callInput.subarray(at, at + 480), at / 48);
    assert.deepEqual(silent.process(new Float32Array(480), at / 48), new Float32Array(480));
  }
});

test('arguments that do not convert throw and leave the node as it was', () => {
  const node = new SendChainNode(RATE);
  const cases = [
    [() => new SendChainNode('48000'), 'NumberExpected'],
    [() => node.configure(1, 100, true, false, 0.002, 200, 12, false, false, 0, 0), 'BooleanExpected'],
    [() => node.configure(true, '100', true, false, 0.002, 200, 12, false, false, 0, 0), 'NumberExpected'],
    [() => node.configure(true, 100, true, true, 0.002, 200, 12, false, false, 0), 'NumberExpected'],
    [() => node.configure(true, 100, true, true, 0.002, 200, 12, false, false, 0, 0, 'high'), 'NumberExpected'],
    [() => node.process(new Float32Array(4)), 'NumberExpected'],
    [() => node.process(new Uint8Array(4), 0), 'InvalidArg'],
  ];
  for (const [call, code] of cases) assert.throws(call, { code });
  assert.equal(node.gateState(), null);
  assert.equal(node.clickFilterState(), null);
  const input = new Float32Array([0.5, 2]);
  assert.deepEqual(node.process(input, 0), new Float32Array([0.5, 1]));
});
