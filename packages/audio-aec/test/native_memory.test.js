'use strict';
// Native memory as the host sees it: an allocation the library cannot make is a thrown error in
// the library's form, never the end of the host; and native objects tell the engine their size,
// so that dropped ones are collected before native memory balloons.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { sonalithPath } = require('./load-sonalith.js');

// Capping the address space is how these tests make memory run out; AddressSanitizer's shadow
// memory cannot live under such a cap, so they run in the plain build only.
const UNDER_ADDRESS_SANITIZER = /libasan/.test(process.env.LD_PRELOAD || '');

// A block whose copy no longer fits once the address space is capped just above what the
// process holds with the block itself allocated.
const BLOCK_SAMPLES = 150e6;
const HEADROOM_KB = 300 * 1024;

const child = `
  const m = require(${JSON.stringify(sonalithPath())});
  const fs = require('node:fs');
  const block = new Float32Array(${BLOCK_SAMPLES});
  if (process.argv[1] === 'measure') {
    const size = /VmSize:\\s+(\\d+)/.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1];
    console.log(size);
    process.exit(0);
  }
  const calls = {
    clampToFullScale: () => m.clampToFullScale(block),
    'PeakLimiterNode.process': () => new m.PeakLimiterNode(0, 50).process(block, 48000),
    'SendChainNode.process': () => new m.SendChainNode(48000).process(block, 0),
    'HighpassNode.process': () => new m.HighpassNode(100, 48000).process(block),
  };
  const caught = {};
  for (const [name, call] of Object.entries(calls)) {
    try { call(); caught[name] = 'returned'; } catch (e) { caught[name] = [e.constructor.name, e.code, e.message]; }
  }
  console.log(JSON.stringify(caught));
`;

test('a block too large to copy throws an out-of-memory error and the host lives on', { skip: UNDER_ADDRESS_SANITIZER }, () => {
  const measured = spawnSync(process.execPath, ['-e', child, 'measure'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(measured.status, 0, measured.stderr);
  const limitKb = Number(measured.stdout.trim()) + HEADROOM_KB;
  const capped = spawnSync('bash', ['-c', `ulimit -v ${limitKb} && exec "$0" -e "$1" run`, process.execPath, child],
    { encoding: 'utf8', timeout: 60000 });
  assert.equal(capped.signal, null, capped.stderr);
  assert.equal(capped.status, 0, capped.stderr);
  const caught = JSON.parse(capped.stdout);
  for (const [name, outcome] of Object.entries(caught)) {
    assert.deepEqual(outcome, ['Error', 'GenericFailure', 'out of memory'], name);
  }
});

test('dropped echo cancellers are collected before their native memory piles up', { skip: UNDER_ADDRESS_SANITIZER }, () => {
  // 8000 cancellers of about 400 KB each, dropped as soon as built, in batches between which the
  // host's event loop turns: 3 GB if nothing is collected. The address space is capped so that
  // a library that hides its native size fails here instead of swapping the machine.
  const script = `
    const m = require(${JSON.stringify(sonalithPath())});
    const { setImmediate: turn } = require('node:timers/promises');
    (async () => {
      const start = process.memoryUsage().rss;
      for (let batch = 0; batch < 80; batch++) {
        for (let i = 0; i < 100; i++) new m.EchoCancellerNode(m.AecKind.Standalone);
        await turn();
      }
      console.log(process.memoryUsage().rss - start);
    })().catch((e) => { console.log(JSON.stringify(e.message)); });
  `;
  const run = spawnSync('bash', ['-c', 'ulimit -v 2500000 && exec "$0" -e "$1"', process.execPath, script],
    { encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, 0, run.stderr);
  const grown = Number(run.stdout.trim());
  assert.ok(Number.isFinite(grown), run.stdout);
  assert.ok(grown < 600e6, `resident memory grew by ${Math.round(grown / 1e6)} MB`);
});
