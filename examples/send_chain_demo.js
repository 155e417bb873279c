'use strict';
// The microphone send chain on a made-up microphone signal: a voiced tone with harmonics in
// background noise, with a few clicks. Each stage is switched on alone, then all of them
// together, and every result is written as a WAV file to listen to.
const fs = require('node:fs');
const path = require('node:path');
const { wavBytes, rmsDb } = require('./audio_files.js');

const RATE = 48000;
const BLOCK = 480; // 10 ms, as the host sends them
const SECONDS = 4;

function microphoneSignal() {
  const n = RATE * SECONDS;
  const s = new Float32Array(n);
  let seed = 12345;
  const noise = () => {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    return seed / 2 ** 31 - 1;
  };
  let phase = 0;
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    // A voice-like tone with a gliding pitch, speaking in syllables with pauses between them.
    const pitch = 150 + 30 * Math.sin(2 * Math.PI * 0.7 * t);
    phase += (2 * Math.PI * pitch) / RATE;
    let voiced = 0;
    for (let h = 1; h <= 8; h++) voiced += Math.sin(h * phase) / h;
    const syllable = Math.max(0, Math.sin(2 * Math.PI * 1.5 * t)) ** 2;
    const speaking = t % 2 < 1.4 ? 1 : 0;
    // Mains hum and a DC offset for the high-pass, steady hiss for the noise suppressor.
    const hum = 0.05 * Math.sin(2 * Math.PI * 50 * t) + 0.02;
    s[i] = 0.25 * voiced * syllable * speaking + hum + 0.02 * noise();
  }
  // Keyboard-like clicks: short decaying bursts.
  for (const at of [0.5, 1.6, 1.75, 2.9, 3.5]) {
    const start = Math.round(at * RATE);
    for (let k = 0; k < 96 && start + k < n; k++) s[start + k] += 0.8 * Math.exp(-k / 12) * (k % 2 ? -1 : 1);
  }
  return s;
}


const OFF = {
  hpEnabled: false, hpCutoffHz: 100, clampEnabled: true, gateEnabled: false, gateMinThreshold: 0.002,
  gateHoldMs: 200, gateStrengthDb: 12, denoiseEnabled: false, voiceEnabled: false, pitchSemitones: 0,
  formantSemitones: 0, transientMode: 0,
};

const RUNS = [
  ['highpass', 'high-pass at 100 Hz (hum and DC removed)', { hpEnabled: true }],
  ['clicks', 'click suppressor, high', { transientMode: 3 }],
  ['denoise', 'noise suppressor', { denoiseEnabled: true }],
  ['voice', 'voice changer, pitch +5, formants +2 semitones', { voiceEnabled: true, pitchSemitones: 5, formantSemitones: 2 }],
  ['gate', 'adaptive noise gate', { gateEnabled: true }],
  ['all', 'every stage on', {
    hpEnabled: true, transientMode: 3, denoiseEnabled: true, voiceEnabled: true, pitchSemitones: 5,
    formantSemitones: 2, gateEnabled: true,
  }],
];

function runChain(sonalith, input, options) {
  const o = { ...OFF, ...options };
  const chain = new sonalith.SendChainNode(RATE);
  chain.configure(o.hpEnabled, o.hpCutoffHz, o.clampEnabled, o.gateEnabled, o.gateMinThreshold, o.gateHoldMs,
    o.gateStrengthDb, o.denoiseEnabled, o.voiceEnabled, o.pitchSemitones, o.formantSemitones, o.transientMode);
  const out = new Float32Array(input.length);
  for (let at = 0; at < input.length; at += BLOCK) {
    out.set(chain.process(input.subarray(at, at + BLOCK), (at / RATE) * 1000), at);
  }
  return { out, clicks: chain.clickFilterState(), gate: chain.gateState() };
}


module.exports = async function run(sonalith, outDir) {
  fs.mkdirSync(outDir, { recursive: true });
  const input = microphoneSignal();
  const write = (name, samples, what) => {
    const file = path.join(outDir, `send_chain_${name}.wav`);
    fs.writeFileSync(file, wavBytes(samples, RATE));
    console.log(`${file}: ${what} (level ${rmsDb(samples).toFixed(1)} dBFS)`);
  };
  write('input', input, 'the microphone signal: voiced tone, hum, hiss and clicks');
  for (const [name, what, options] of RUNS) {
    const { out, clicks, gate } = runChain(sonalith, input, options);
    let detail = '';
    if (clicks) detail += `, clicks ducked ${clicks.ducked}, aborted ${clicks.aborted}`;
    if (gate) detail += `, gate ${gate.open ? 'open' : 'closed'} at the end`;
    write(name, out, what + detail);
  }
};

if (require.main === module) {
  const { outDir } = require('../scripts/testing/out-dir.js');
  const sonalith = require(path.join(outDir(), 'sonalith.node'));
  module.exports(sonalith, process.argv[2] || path.join(__dirname, '..', 'build', 'demo', 'send_chain')).catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
