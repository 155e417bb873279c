#!/usr/bin/env node
'use strict';
// Sends 20 requests of real speech through the sidecar and reports the mean `ms` of its replies
// next to the time pocketsphinx alone takes on the same audio, in the same run.
// Usage: node bench/voxlet/run.js [BUILD_DIR]   (default: build)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const REQUESTS = 20;
const buildDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build'));
const outDir = process.env.BREVVO_OUT || path.join(buildDir, 'out');
const librivox = '/usr/share/pocketsphinx/test/data/librivox';

// The 16-bit samples of a PCM WAV file's data chunk.
function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString('ascii', offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === 'data') return bytes.subarray(offset + 8, offset + 8 + size);
    offset += 8 + size + (size & 1);
  }
  throw new Error(`no data chunk in ${file}`);
}

function frameOf(raw) {
  const count = raw.length >> 1;
  const frame = Buffer.alloc(4 + 4 * count);
  frame.writeUInt32LE(count, 0);
  for (let i = 0; i < count; i++) frame.writeFloatLE(raw.readInt16LE(2 * i) / 32768, 4 + 4 * i);
  return frame;
}

function sidecarTimes(frames) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(outDir, 'voxlet'), ['--serve'], { stdio: ['pipe', 'pipe', 'ignore'] });
    let text = '';
    const replies = [];
    child.stdout.on('data', (chunk) => {
      text += chunk;
      let end;
      while ((end = text.indexOf('\n')) >= 0) {
        replies.push(JSON.parse(text.slice(0, end)));
        text = text.slice(end + 1);
        if (replies.length < frames.length) child.stdin.write(frames[replies.length]);
        else child.stdin.end();
      }
    });
    child.on('error', reject);
    child.on('close', () => resolve(replies));
    child.stdin.write(frames[0]);
  });
}

async function main() {
  const files = fs.readdirSync(librivox).filter((name) => name.endsWith('.wav')).sort().map((name) => path.join(librivox, name));
  const raws = files.map(wavSamples);
  const order = Array.from({ length: REQUESTS }, (_, i) => i % raws.length);
  const seconds = order.reduce((sum, i) => sum + raws[i].length / 2 / 16000, 0);

  // One model load each: the first request of both pays for warming the same caches.
  const replies = await sidecarTimes(order.map((i) => frameOf(raws[i])));
  const errors = replies.filter((reply) => reply.error);
  if (replies.length !== REQUESTS || errors.length) throw new Error(`sidecar failed: ${JSON.stringify(errors[0])}`);

  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'voxlet-bench-'));
  const rawFiles = raws.map((raw, i) => {
    const file = path.join(tmp, `${i}.raw`);
    fs.writeFileSync(file, raw);
    return file;
  });
  const bare = execFileSync(path.join(buildDir, 'bench', 'voxlet_bare_decoder'), order.map((i) => rawFiles[i]), { encoding: 'utf8' })
    .trim().split('\n').map((line) => ({ ms: Number(line.slice(0, line.indexOf(' '))), text: line.slice(line.indexOf(' ') + 1) }));
  fs.rmSync(tmp, { recursive: true, force: true });

  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const sidecarMean = mean(replies.map((reply) => reply.ms));
  const bareMean = mean(bare.map((run) => run.ms));
  const sameText = replies.every((reply, i) => reply.text === bare[i].text);
  console.log(`requests: ${REQUESTS} (${(seconds / REQUESTS).toFixed(2)} s of speech each on average)`);
  console.log(`voxlet mean ms:       ${sidecarMean.toFixed(1)}`);
  console.log(`pocketsphinx mean ms: ${bareMean.toFixed(1)}`);
  console.log(`overhead:             ${(100 * (sidecarMean / bareMean - 1)).toFixed(2)} % (target < 5 %)`);
  console.log(`same transcripts:     ${sameText}`);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
