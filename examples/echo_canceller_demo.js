'use strict';
// Echo cancellation on a generated call: the far end plays through a small room into the
// microphone, 60 ms late; half way through the local talker speaks too. Both backends run
// over the same frames, each as a host gets it by default, and the microphone signal before
// and after is written as WAV. The echo reduction printed is that of the whole output, beside
// the canceller's own erleDb, which describes its linear filter alone.
const fs = require('node:fs');
const path = require('node:path');
const { wavBytes, rmsDb } = require('./audio_files.js');

const RATE = 48000;
const FRAME = 480;
const SECONDS = 6;

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296 - 0.5;
  };
}

// A voice-like signal: a wandering harmonic tone in syllables of random length and pause.
function talker(seconds, pitch, seed) {
  const random = rng(seed);
  const out = new Float32Array(seconds * RATE);
  let phase = 0;
  let i = 0;
  while (i < out.length) {
    const length = Math.round((0.12 + 0.25 * (random() + 0.5)) * RATE);
    const pause = Math.round((0.03 + 0.15 * (random() + 0.5)) * RATE);
    const f0 = pitch * (1 + 0.3 * random());
    const glide = 0.4 * random();
    for (let k = 0; k < length && i < out.length; k++, i++) {
      const progress = k / length;
      phase += (2 * Math.PI * f0 * (1 + glide * progress)) / RATE;
      let voiced = 0;
      for (let h = 1; h <= 8; h++) voiced += Math.sin(h * phase) / h;
      out[i] = 0.12 * Math.sin(Math.PI * progress) * (voiced + 0.3 * random());
    }
    i += pause;
  }
  return out;
}

// Room echo: 60 ms of flight, then an exponentially decaying tail (RT60 about 0.3 s).
function roomEcho(far) {
  const random = rng(77);
  const delay = Math.round(0.06 * RATE);
  const taps = Math.round(0.12 * RATE);
  const response = new Float32Array(taps);
  for (let k = 0; k < taps; k++) response[k] = 0.03 * random() * Math.exp((-6.9 * k) / (0.3 * RATE));
  response[0] = 0.5;
  const echo = new Float32Array(far.length);
  for (let i = 0; i < far.length; i++) {
    const x = far[i];
    if (x === 0) continue;
    for (let k = 0; k < taps && i + delay + k < echo.length; k += 1) echo[i + delay + k] += x * response[k];
  }
  return echo;
}

function runBackend(sonalith, kind, far, mic) {
  // Default settings: the reference backend with gain control and noise suppression on.
  const node = new sonalith.EchoCancellerNode(kind);
  const out = new Float32Array(mic.length);
  const erleDb = []; // per frame, as the canceller reports it
  let busy = 0n;
  for (let i = 0; i + FRAME <= mic.length; i += FRAME) {
    const started = process.hrtime.bigint();
    node.handleRender(far.subarray(i, i + FRAME));
    out.set(node.processCapture(mic.subarray(i, i + FRAME)), i);
    busy += process.hrtime.bigint() - started;
    erleDb.push(node.metrics.erleDb);
  }
  const usPerFrame = Number(busy) / 1000 / (mic.length / FRAME);
  return { node, out, erleDb, usPerFrame };
}

module.exports = async function run({ sonalith, outDir }) {
  const far = talker(SECONDS, 140, 1);
  const near = talker(SECONDS, 210, 2);
  for (let i = 0; i < near.length / 2; i++) near[i] = 0; // the local talker joins half way
  const echo = roomEcho(far);
  const mic = echo.map((x, i) => x + near[i]);
  const singleTalk = (s) => s.subarray(RATE, SECONDS * RATE / 2); // after the first second
  const meanOverSingleTalk = (perFrame) => {
    const values = perFrame.slice(RATE / FRAME, SECONDS * RATE / 2 / FRAME).filter((v) => v !== undefined);
    return values.length ? values.reduce((a, b) => a + b, 0) / values.length : undefined;
  };
  fs.writeFileSync(path.join(outDir, 'aec_far_end.wav'), wavBytes(far, RATE));
  fs.writeFileSync(path.join(outDir, 'aec_microphone.wav'), wavBytes(mic, RATE));
  console.log(`echo at the microphone: ${rmsDb(singleTalk(mic)).toFixed(1)} dBFS while only the far end talks`);

  for (const [name, kind] of [['standalone', sonalith.AecKind.Standalone], ['reference', sonalith.AecKind.Reference]]) {
    const { node, out, erleDb: erlePerFrame, usPerFrame } = runBackend(sonalith, kind, far, mic);
    const file = path.join(outDir, `aec_${name}_out.wav`);
    fs.writeFileSync(file, wavBytes(out, RATE));
    const reduction = rmsDb(singleTalk(mic)) - rmsDb(singleTalk(out));
    const erleDb = meanOverSingleTalk(erlePerFrame);
    console.log(`${node.implementation}: whole output echo reduced by ${reduction.toFixed(1)} dB, ` +
      `erleDb ${erleDb === undefined ? '-' : erleDb.toFixed(1)} (linear filter only) over the same window, ` +
      `${usPerFrame.toFixed(0)} µs per 10 ms frame, metrics ${JSON.stringify(node.metrics)} -> ${file}`);
  }
};
