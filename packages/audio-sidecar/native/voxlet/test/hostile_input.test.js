'use strict';
// The sidecar end to end under input a careless or hostile host may send: samples that are not
// numbers, frames trickled a byte at a time, a frame too large for the memory it has, and speech
// after noise.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { spawn, spawnSync } = require('node:child_process');
const { voxletPath, frame, recording, run, replies } = require('./voxlet_process.js');

const GO_FORWARD = 'go forward ten meters';
// AddressSanitizer's shadow memory cannot live under a capped address space.
const UNDER_ADDRESS_SANITIZER = /libasan/.test(process.env.LD_PRELOAD || '');

function noise(seconds, amplitude) {
  const samples = new Float32Array(16000 * seconds);
  let state = 1;
  for (let i = 0; i < samples.length; i++) {
    state = (Math.imul(state, 1103515245) + 12345) & 0x7fffffff;
    samples[i] = amplitude * ((state / 0x7fffffff) * 2 - 1);
  }
  return samples;
}

test('NaN and infinite samples are answered like any other request', async () => {
  const speech = recording('goforward.raw');
  const poisoned = Float32Array.from(speech);
  for (let i = 0; i < poisoned.length; i += 97) poisoned[i] = [NaN, Infinity, -Infinity][i % 3];
  const input = Buffer.concat([frame([NaN, NaN]), frame(new Float32Array(16000).fill(Infinity)),
    frame(new Float32Array(8000).fill(-Infinity)), frame(poisoned), frame(speech)]);
  const result = await run(['--serve'], input);
  assert.equal(result.signal, null);
  assert.equal(result.status, 0);
  const lines = replies(result.stdout);
  assert.equal(lines.length, 5);
  for (const reply of lines) {
    assert.equal(typeof reply.text, 'string');
    assert.ok(Number.isFinite(reply.ms));
  }
  assert.equal(lines[4].text, GO_FORWARD);
});

test('frames trickled one byte at a time are answered as if sent at once', async () => {
  const input = Buffer.concat([frame(recording('goforward.raw').subarray(0, 16000)), frame([]), frame(recording('goforward.raw'))]);
  const atOnce = await run(['--serve'], input);
  const child = spawn(voxletPath, ['--serve'], { stdio: ['pipe', 'pipe', 'ignore'] });
  let stdout = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  const closed = new Promise((resolve) => child.on('close', (status, signal) => resolve({ status, signal })));
  for (let i = 0; i < input.length; i++) {
    // Each byte its own write, and now and then the pipe drained in between.
    if (!child.stdin.write(input.subarray(i, i + 1))) await new Promise((resolve) => child.stdin.once('drain', resolve));
    if (i % 4096 === 0) await new Promise((resolve) => setImmediate(resolve));
  }
  child.stdin.end();
  const { status, signal } = await closed;
  assert.equal(signal, null);
  assert.equal(status, 0);
  assert.deepEqual(replies(stdout).map((reply) => reply.text), replies(atOnce.stdout).map((reply) => reply.text));
  assert.equal(replies(stdout)[2].text, GO_FORWARD);
});

test('the same audio gives the same text whatever came before it', async () => {
  const speech = frame(recording('goforward.raw'));
  // Noise of these kinds used to change the recogniser's view of the next request.
  const input = Buffer.concat([speech, frame(noise(2, 0.3)), speech, frame(noise(1, 3)), speech]);
  const lines = replies((await run(['--serve'], input)).stdout);
  assert.deepEqual([lines[0].text, lines[2].text, lines[4].text], [GO_FORWARD, GO_FORWARD, GO_FORWARD]);
});

test('requests that run out of memory are answered with errors and the program lives on', { skip: UNDER_ADDRESS_SANITIZER }, () => {
  // The sidecar's size once started, taken when its request thread waits for the first header
  // (a read on descriptor 0).
  const measure = spawnSync('bash', ['-c', `
    exec 3> >("$0" --serve >/dev/null 2>&1)
    pid=$!
    for attempt in $(seq 300); do
      grep -qs '^0 0x0 ' /proc/$pid/task/*/syscall && break
      sleep 0.1
    done
    grep VmSize /proc/$pid/status | tr -dc 0-9
    exec 3>&-
    wait $pid`, voxletPath], { encoding: 'utf8', timeout: 60000 });
  const sizeKb = Number(measure.stdout);
  assert.ok(sizeKb > 0, measure.stderr);
  // Room for a few megabytes more: not for the largest frame's 7.7 MB payload, its copies and
  // the thread that collects its results.
  const limitKb = sizeKb + 8192;
  const input = Buffer.concat([frame(new Float32Array(1920000)), frame([]), frame([0.25])]);
  const capped = spawnSync('bash', ['-c', `ulimit -v ${limitKb} && exec "$0" --serve`, voxletPath],
    { input, encoding: 'utf8', timeout: 60000 });
  assert.equal(capped.signal, null, capped.stderr);
  assert.equal(capped.status, 0, capped.stderr);
  const lines = replies(capped.stdout);
  assert.equal(lines.length, 3);
  assert.deepEqual(Object.keys(lines[0]), ['error', 'ms', 'text']);
  assert.equal(lines[0].text, '');
});
