'use strict';
// The speech sidecar as the host uses it: a sentence spoken by a synthetic voice is sent as one
// request frame (16 kHz mono floats) and the reply line carries the transcript.
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { outDir: buildOut } = require('../scripts/testing/out-dir.js');
const { frameFromInt16: requestFrame } = require('../scripts/testing/speech-frames.js');

const SENTENCE = 'open the door please';
// A human recording beside the synthetic voice: the recogniser is trained on human speech.
const HUMAN_RECORDING = '/usr/share/pocketsphinx/test/data/goforward.raw';
const RATE = 16000;

function speak(sentence, wavFile) {
  const spoken = `${wavFile}.espeak.wav`;
  execFileSync('espeak-ng', ['-v', 'en-us', '-s', '130', '-w', spoken, sentence]);
  // Softer and without rumble: the synthetic voice's low end confuses the recogniser.
  execFileSync('sox', [spoken, '-r', String(RATE), '-c', '1', '-b', '16', '-e', 'signed-integer', wavFile, 'gain', '-3', 'highpass', '100']);
  fs.rmSync(spoken);
  return execFileSync('sox', [wavFile, '-t', 'raw', '-r', String(RATE), '-c', '1', '-b', '16', '-e', 'signed-integer', '-']);
}

function sidecar(args, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(buildOut(), 'voxlet'), args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, stdout, stderr }));
    child.stdin.end(input || Buffer.alloc(0));
  });
}

module.exports = async function run(outDir) {
  const probe = await sidecar(['--probe']);
  console.log(`probe: ${probe.stdout.trim()}`);

  const wavFile = path.join(outDir, 'voxlet_sentence.wav');
  const raw = speak(SENTENCE, wavFile);
  console.log(`spoken: "${SENTENCE}" (${(raw.length / 2 / RATE).toFixed(2)} s, ${wavFile})`);

  const human = fs.readFileSync(HUMAN_RECORDING);
  // Both requests in one write, answered in order.
  const served = await sidecar(['--serve'], Buffer.concat([requestFrame(raw), requestFrame(human)]));
  const [synthetic, recorded] = served.stdout.trim().split('\n').map((line) => JSON.parse(line));
  console.log(`reply lines:\n  ${served.stdout.trim().split('\n').join('\n  ')}`);
  console.log(`synthetic voice transcript: "${synthetic.text}" in ${synthetic.ms.toFixed(0)} ms`);
  console.log(`human recording ("go forward ten meters") transcript: "${recorded.text}" in ${recorded.ms.toFixed(0)} ms`);
  console.log(`exit status ${served.status}`);
  for (const line of served.stderr.trim().split('\n').filter(Boolean)) console.log(`stderr: ${line}`);
};
