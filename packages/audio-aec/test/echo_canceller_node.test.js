'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith } = require('./load-sonalith.js');

const { EchoCancellerNode, AecKind, HighpassNode } = sonalith();
const KINDS = [AecKind.Reference, AecKind.Standalone];

function frameLengthMessage(got) {
  return `FrameLength { expected: 480, got: ${got} }`;
}

function noise(n, amplitude, seed) {
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    out[i] = amplitude * (seed / 2147483648 - 1);
  }
  return out;
}

test('both kinds have 480-sample frames and their names', () => {
  assert.equal(new EchoCancellerNode().implementation, 'webrtc-aec3-reference');
  assert.equal(new EchoCancellerNode(null).implementation, 'webrtc-aec3-reference');
  assert.equal(new EchoCancellerNode(AecKind.Standalone).implementation, 'aec3-standalone');
  for (const kind of KINDS) {
    const node = new EchoCancellerNode(kind);
    assert.equal(node.frameSamples, 480);
    assert.throws(() => node.frameSamples(), TypeError);
  }
});

test('wrong frame lengths throw the printed FrameLength error and change nothing', () => {
  for (const kind of KINDS) {
    const node = new EchoCancellerNode(kind);
    for (const [call, n] of [['processCapture', 512], ['processCapture', 0], ['processCapture', 479],
      ['processCapture', 481], ['handleRender', 479], ['handleRender', 481]]) {
      assert.throws(() => node[call](new Float32Array(n)),
        { message: frameLengthMessage(n), code: 'GenericFailure' }, `${kind} ${call} ${n}`);
    }
    if (kind === AecKind.Standalone) assert.deepEqual(node.metrics, {});
  }
});

test('processCapture returns a new array and leaves its argument as it was', () => {
  for (const kind of KINDS) {
    const node = new EchoCancellerNode(kind);
    const input = noise(480, 0.1, 3);
    const copy = Float32Array.from(input);
    const out = node.processCapture(input);
    assert.ok(out instanceof Float32Array);
    assert.equal(out.length, 480);
    assert.notEqual(out.buffer, input.buffer);
    assert.deepEqual(input, copy);
  }
});

test('a subarray view is read for its own elements only', () => {
  // Different samples around the view: reading from the buffer's start would change the output.
  const big = noise(1000, 0.5, 5);
  const view = big.subarray(10, 490);
  const alone = Float32Array.from(view);
  for (const kind of KINDS) {
    assert.deepEqual(new EchoCancellerNode(kind).processCapture(view),
      new EchoCancellerNode(kind).processCapture(alone), `${kind}`);
  }
});

test('standalone metrics are empty until the first capture frame, then carry erle and erl', () => {
  const node = new EchoCancellerNode(AecKind.Standalone);
  assert.deepEqual(node.metrics, {});
  node.handleRender(new Float32Array(480));
  assert.deepEqual(node.metrics, {});
  node.processCapture(new Float32Array(480));
  const m = node.metrics;
  assert.deepEqual(Object.keys(m), ['erleDb', 'erlDb']);
});

// Far end and microphone of a short call, the microphone carrying a delayed, softer copy of the
// far end over its own speech-like noise; answers every processed capture frame.
function runCall(node, frames = 30, farAmplitude = 0.3) {
  const far = noise(480 * frames, farAmplitude, 11);
  const near = noise(480 * frames, 0.02, 12);
  const outputs = [];
  for (let f = 0; f < frames; f++) {
    const mic = new Float32Array(480);
    for (let i = 0; i < 480; i++) {
      const t = 480 * f + i;
      mic[i] = near[t] + (t >= 96 ? 0.4 * far[t - 96] : 0);
    }
    node.handleRender(far.subarray(480 * f, 480 * (f + 1)));
    outputs.push(...node.processCapture(mic));
  }
  return outputs;
}

// A lone near-end talker (a voiced, harmonic tone with a syllable-rate envelope) and a silent far
// end: the input on which gain control acts.
function runLoneTalker(node, frames = 100) {
  const silent = new Float32Array(480);
  const outputs = [];
  for (let f = 0; f < frames; f++) {
    const mic = new Float32Array(480);
    for (let i = 0; i < 480; i++) {
      const t = (480 * f + i) / 48000;
      let voiced = 0;
      for (let h = 1; h <= 12; h++) voiced += Math.sin(2 * Math.PI * 140 * h * t) / h;
      mic[i] = 0.02 * voiced * (0.6 + 0.4 * Math.sin(2 * Math.PI * 3 * t));
    }
    node.handleRender(silent);
    outputs.push(...node.processCapture(mic));
  }
  return outputs;
}

function processedWith(options, kind = AecKind.Reference, farAmplitude = 0.3) {
  const node = new EchoCancellerNode(kind);
  assert.equal(node.setProcessing(options), kind === AecKind.Reference);
  return runCall(node, 30, farAmplitude);
}

test('setProcessing applies on the reference backend and is ignored by the standalone one', () => {
  const options = { noiseSuppression: true, autoGainControl: false };
  assert.equal(new EchoCancellerNode(AecKind.Reference).setProcessing(options), true);
  assert.equal(new EchoCancellerNode(AecKind.Standalone).setProcessing(options), false);
  // Ignored means ignored: the standalone output is that of a node never configured.
  assert.deepEqual(processedWith(options, AecKind.Standalone), runCall(new EchoCancellerNode(AecKind.Standalone)));
  assert.notDeepEqual(processedWith(options), processedWith({ noiseSuppression: false, autoGainControl: false }));
});

test('non-finite gain settings fall back to their defaults', () => {
  const base = { noiseSuppression: false, autoGainControl: true, echoCancellation: undefined, noiseSuppressionLevel: 'veryHigh' };
  // The near end alone, so that the gain is what shapes the output.
  const nearEndOnly = (options) => processedWith(options, AecKind.Reference, 0);
  const defaults = nearEndOnly({ ...base, agcTargetHeadroomDb: 5, agcMaxGainDb: 50, agcInitialGainDb: 15, agcRampDbPerSec: 6 });
  assert.deepEqual(nearEndOnly({
    ...base, agcMaxGainDb: NaN, agcTargetHeadroomDb: Infinity, agcInitialGainDb: -Infinity, agcRampDbPerSec: NaN,
  }), defaults);
  assert.ok(defaults.every(Number.isFinite));
  // ...and the settings do reach the gain: on a talker, a finite one changes the output.
  const talker = (options) => {
    const node = new EchoCancellerNode(AecKind.Reference);
    node.setProcessing(options);
    return runLoneTalker(node);
  };
  assert.notDeepEqual(talker({ ...base, agcMaxGainDb: 0 }), talker({ ...base, agcMaxGainDb: 50 }));
});

test('unknown noise-suppression levels throw on both kinds, even with suppression off', () => {
  for (const kind of KINDS) {
    const node = new EchoCancellerNode(kind);
    for (const level of ['loud', 'VeryHigh', '']) {
      assert.throws(() => node.setProcessing({
        noiseSuppression: false, autoGainControl: false, noiseSuppressionLevel: level,
      }), {
        message: `unknown noiseSuppressionLevel "${level}"; expected low, moderate, high or veryHigh`,
        code: 'GenericFailure',
      });
    }
  }
});

test('options that do not convert name the record and key', () => {
  const node = new EchoCancellerNode();
  assert.throws(() => node.setProcessing({ autoGainControl: true }),
    { message: 'Missing field `noiseSuppression`', code: 'InvalidArg' });
  assert.throws(() => node.setProcessing({ noiseSuppression: true, autoGainControl: true, noiseSuppressionLevel: null }),
    (e) => e.code === 'StringExpected' && e.message.endsWith(' on ProcessingJs.noiseSuppressionLevel'));
  assert.throws(() => node.setProcessing({ noiseSuppression: true, autoGainControl: true, agcMaxGainDb: null }),
    (e) => e.code === 'NumberExpected' && e.message.endsWith(' on ProcessingJs.agcMaxGainDb'));
  assert.throws(() => node.setProcessing({ noiseSuppression: 1, autoGainControl: true }),
    (e) => e.code === 'BooleanExpected' && e.message.endsWith(' on ProcessingJs.noiseSuppression'));
  assert.equal(node.setProcessing({ noiseSuppression: true, autoGainControl: true, agcMaxGainDb: undefined }), true);
});

test('kinds and strengths convert as declared', () => {
  assert.throws(() => new EchoCancellerNode(2), {
    message: 'value `2` does not match any variant of enum `AecKind`', code: 'InvalidArg',
  });
  assert.throws(() => new EchoCancellerNode('1'), (e) => e.code === 'NumberExpected' &&
    e.message.startsWith('Failed to convert napi value into enum `AecKind`. NumberExpected, '));
  // Out-of-range strengths are clamped and NaN counts as 0: each node cancels exactly as one
  // built with the value it stands for.
  const call = (kind, s, e) => runCall(new EchoCancellerNode(kind, s, e));
  for (const [s, e, as] of [[3, 0, [1, 0]], [-1, 0, [0, 0]], [0, 3, [0, 1]], [NaN, 1, [0, 1]], [0.5, NaN, [0.5, 0]]]) {
    assert.deepEqual(call(AecKind.Reference, s, e), call(AecKind.Reference, ...as), `strengths ${s}, ${e}`);
  }
  assert.notDeepEqual(call(AecKind.Reference, 1, 0), call(AecKind.Reference, 0, 0));
  // The standalone backend ignores strengths, but they must still be numbers.
  assert.equal(new EchoCancellerNode(AecKind.Standalone, 3, -1).implementation, 'aec3-standalone');
  assert.deepEqual(call(AecKind.Standalone, 3, -1), call(AecKind.Standalone));
  assert.throws(() => new EchoCancellerNode(AecKind.Standalone, 'strong'), { code: 'NumberExpected' });
});

test('a wrong this is rejected', () => {
  const processCapture = EchoCancellerNode.prototype.processCapture;
  assert.throws(() => processCapture.call(new HighpassNode(100, 48000), new Float32Array(480)), {
    message: 'Value is not an instance of class `EchoCancellerNode`', code: 'InvalidArg',
  });
  assert.throws(() => processCapture.call({}, new Float32Array(480)), {
    message: /^Failed to unwrap exclusive reference of `EchoCancellerNode` type from napi value/,
  });
  assert.throws(() => new EchoCancellerNode().processCapture(new Int16Array(480)), {
    message: 'Expected Float32Array, got Int16Array', code: 'InvalidArg',
  });
});

// Plays far through a delay of 50 ms and a gain of 0.5 into the microphone, frame by frame.
// garbageAt: the sample index of one frame whose render and capture are both filled with
// garbage. Returns the echo reduction in dB from measureFrom on, and the count of non-finite
// output samples.
function runDelayedEcho(node, far, measureFrom, garbageAt = -1, garbage = 0) {
  const delay = 2400;
  let nonFinite = 0;
  let inEnergy = 0;
  let outEnergy = 0;
  for (let i = 0; i + 480 <= far.length; i += 480) {
    const mic = new Float32Array(480);
    for (let j = 0; j < 480; j++) {
      const k = i + j - delay;
      mic[j] = k >= 0 ? 0.5 * far[k] : 0;
    }
    const render = far.slice(i, i + 480);
    if (i === garbageAt) { render.fill(garbage); mic.fill(garbage); }
    node.handleRender(render);
    const out = node.processCapture(mic);
    for (const v of out) if (!Number.isFinite(v)) nonFinite++;
    if (i >= measureFrom) {
      for (let j = 0; j < 480; j++) { inEnergy += mic[j] * mic[j]; outEnergy += out[j] * out[j]; }
    }
  }
  return { reductionDb: 10 * Math.log10(inEnergy / outEnergy), nonFinite };
}

// Far end through a delayed, attenuated echo path into the microphone: the standalone
// canceller finds the delay and removes the echo.
test('the standalone canceller removes a delayed echo and reports its delay', () => {
  const node = new EchoCancellerNode(AecKind.Standalone);
  const { reductionDb } = runDelayedEcho(node, noise(48000 * 4, 0.1, 9), 48000 * 3);
  assert.ok(reductionDb > 25);
  assert.equal(node.metrics.delayMs, 50);
  assert.deepEqual(Object.keys(node.metrics), ['erleDb', 'erlDb', 'delayMs']);
});

// A caller's one frame of garbage (NaN, an infinity, a value far beyond full scale) in the far
// end and the microphone alike must not stay in either backend: the output stays finite and the
// echo is still cancelled a few seconds later.
test('a frame of NaN, infinity or out-of-range samples does not poison the canceller', () => {
  for (const kind of KINDS) {
    for (const garbage of [NaN, Infinity, -Infinity, 1e20]) {
      const node = new EchoCancellerNode(kind);
      const far = noise(48000 * 6, 0.1, 13);
      const { reductionDb, nonFinite } = runDelayedEcho(node, far, 48000 * 5, 48000 * 3, garbage);
      assert.equal(nonFinite, 0, `${kind} ${garbage}`);
      assert.ok(reductionDb > 20, `${kind} ${garbage}`);
    }
  }
});

// A room without a dominant direct path: a decaying random response (RT60 0.35 s) 70 ms late,
// echo 4 dB below a far end of low-passed noise bursts, over quiet background noise. The node
// as a host builds it (reference backend, gain control and noise suppression on) must reduce
// the echo, not lift it.
test('the default node reduces the echo of a reverberant room by at least 20 dB', () => {
  const RATE = 48000;
  const n = RATE * 8;
  const white = noise(n, 1, 21);
  const far = new Float32Array(n);
  let lp = 0;
  for (let i = 0; i < n; i++) {
    lp += 0.2 * (white[i] - lp);
    far[i] = (i % 28800) < 19200 ? 0.12 * lp : 0; // 400 ms bursts, 200 ms pauses
  }
  // Every fourth tap of a decaying random response rising over 3 ms, energy -4 dB.
  const taps = [];
  const tapNoise = noise(RATE / 8, 1, 22);
  let energy = 0;
  for (let k = 0; k < RATE / 8; k += 4) {
    const t = k / RATE;
    const g = tapNoise[k] * Math.exp(-6.9078 * t / 0.35) * (1 - Math.exp(-t / 0.003));
    taps.push([k, g]);
    energy += g * g;
  }
  const scale = Math.sqrt(Math.pow(10, -4 / 10) / energy);
  const delay = Math.round(0.07 * RATE);
  const mic = noise(n, 0.0003, 23);
  for (const [k, g] of taps) {
    const shift = delay + k;
    for (let i = shift; i < n; i++) mic[i] += scale * g * far[i - shift];
  }
  const node = new EchoCancellerNode();
  let inEnergy = 0;
  let outEnergy = 0;
  for (let i = 0; i + 480 <= n; i += 480) {
    node.handleRender(far.subarray(i, i + 480));
    const out = node.processCapture(mic.subarray(i, i + 480));
    if (i >= RATE * 3) {
      for (let j = 0; j < 480; j++) { inEnergy += mic[i + j] ** 2; outEnergy += out[j] ** 2; }
    }
  }
  const reduction = 10 * Math.log10(inEnergy / outEnergy);
  assert.ok(reduction >= 20, `echo reduced by ${reduction.toFixed(1)} dB`);
});
