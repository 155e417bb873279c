'use strict';
// Runs the built sidecar and speaks its wire format: little-endian count, then float samples.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { outDir } = require('../../../../../scripts/testing/out-dir.js');
const { frameFromFloats: frame, frameHeader: header, floatsFromInt16 } = require('../../../../../scripts/testing/speech-frames.js');

const voxletPath = path.join(outDir(), 'voxlet');
const testDataDir = '/usr/share/pocketsphinx/test/data';

// A 16 kHz 16-bit raw recording as floats in [-1, 1).
function recording(name) {
  return floatsFromInt16(fs.readFileSync(path.join(testDataDir, name)));
}

// Runs voxlet with `args`, writes `input` in one write and ends it; resolves with status and output.
function run(args, input = Buffer.alloc(0)) {
  return new Promise((resolve, reject) => {
    const child = spawn(voxletPath, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (status, signal) =>
      resolve({ status, signal, stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8') }));
    child.stdin.on('error', () => {}); // the program may stop reading at a bad frame
    child.stdin.end(input);
  });
}

function replies(stdout) {
  return stdout.split('\n').filter((text) => text.length > 0).map((text) => JSON.parse(text));
}

module.exports = { voxletPath, testDataDir, frame, header, recording, run, replies };
