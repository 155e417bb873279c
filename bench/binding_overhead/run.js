'use strict';
// Per-call cost of the audio library's binding (a 480-sample Float32Array in, a new one out)
// against a minimal node-addon-api addon doing the same copy and clamp, in the same run.
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const sonalith = require(path.join(outDir(), 'sonalith.node'));
const peer = require(path.join(outDir(), 'clamp_peer.node'));

const block = new Float32Array(480).map((_, i) => 1.3 * Math.sin(i / 7));
const calls = 200000;

function nsPerCall(fn) {
  for (let i = 0; i < 20000; i++) fn(block);
  let best = Infinity;
  for (let round = 0; round < 5; round++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; i++) fn(block);
    best = Math.min(best, Number(process.hrtime.bigint() - start) / calls);
  }
  return best;
}

const ours = nsPerCall(sonalith.clampToFullScale);
const theirs = nsPerCall(peer.clampToFullScale);
console.log(`sonalith clampToFullScale:       ${ours.toFixed(0)} ns/call`);
console.log(`node-addon-api peer (same work): ${theirs.toFixed(0)} ns/call`);
console.log(`ratio: ${(ours / theirs).toFixed(2)}x (target: within 2x)`);
