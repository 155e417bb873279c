#!/usr/bin/env node
'use strict';
// The sidecar's overhead over pocketsphinx alone. Both run as long-lived processes pinned to the
// same core and answer the same requests in turn (sidecar, then bare decoder, request by
// request), so that load on the machine falls on both alike; the whole series is repeated and
// the spread over rounds is reported, not a single mean.
// Usage: node bench/voxlet/run.js [ROUNDS]   (BREVVO_OUT names the build's out folder)
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { spawn } = require('node:child_process');
const { outDir, benchDir } = require('../../scripts/testing/out-dir.js');
const { frameFromInt16 } = require('../../scripts/testing/speech-frames.js');

const REQUESTS_PER_ROUND = 20;
const ROUNDS = Number(process.argv[2] || 3);
const librivox = '/usr/share/pocketsphinx/test/data/librivox';
// The last core: the one least likely to carry the shell and the test runner.
const CORE = String(os.cpus().length - 1);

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

// A pinned child answering one line per request written to it.
function lineServer(program, args, stdinEncoding) {
  const child = spawn('taskset', ['-c', CORE, program, ...args], { stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(line));
  return {
    ask(request) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(request, stdinEncoding);
      });
    },
    end() {
      child.stdin.end();
    },
  };
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const range = (values, digits = 1) => `${Math.min(...values).toFixed(digits)} .. ${Math.max(...values).toFixed(digits)}`;

async function main() {
  const files = fs.readdirSync(librivox).filter((name) => name.endsWith('.wav')).sort().map((name) => path.join(librivox, name));
  const raws = files.map(wavSamples);
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'voxlet-bench-'));
  const rawFiles = raws.map((raw, i) => {
    const file = path.join(tmp, `${i}.raw`);
    fs.writeFileSync(file, raw);
    return file;
  });
  const frames = raws.map(frameFromInt16);

  const sidecar = lineServer(path.join(outDir(), 'voxlet'), ['--serve']);
  const bare = lineServer(path.join(benchDir(), 'voxlet_bare_decoder'), [], 'utf8');
  const rounds = [];
  let sameText = true;
  for (let round = 0; round < ROUNDS; round++) {
    const sidecarMs = [];
    const bareMs = [];
    for (let r = 0; r < REQUESTS_PER_ROUND; r++) {
      const i = r % raws.length;
      const reply = JSON.parse(await sidecar.ask(frames[i]));
      if (reply.error) throw new Error(`sidecar failed: ${reply.error}`);
      const line = await bare.ask(`${rawFiles[i]}\n`);
      const ms = Number(line.slice(0, line.indexOf(' ')));
      sameText &&= reply.text === line.slice(line.indexOf(' ') + 1);
      sidecarMs.push(reply.ms);
      bareMs.push(ms);
    }
    rounds.push({ sidecar: mean(sidecarMs), bare: mean(bareMs), first: sidecarMs[0] - bareMs[0] });
  }
  sidecar.end();
  bare.end();
  fs.rmSync(tmp, { recursive: true, force: true });

  const seconds = mean(raws.map((raw) => raw.length / 2 / 16000));
  const overheads = rounds.map((round) => 100 * (round.sidecar / round.bare - 1));
  console.log(`rounds: ${ROUNDS} x ${REQUESTS_PER_ROUND} requests (${seconds.toFixed(2)} s of speech each on average), both pinned to core ${CORE}`);
  console.log(`voxlet mean ms per round:       ${range(rounds.map((round) => round.sidecar))}`);
  console.log(`pocketsphinx mean ms per round: ${range(rounds.map((round) => round.bare))}`);
  console.log(`first request, voxlet - bare ms: ${range(rounds.map((round) => round.first))} (the model loads at start-up)`);
  console.log(`overhead per round:             ${range(overheads, 2)} % (target < 5 %)`);
  console.log(`same transcripts:               ${sameText}`);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
