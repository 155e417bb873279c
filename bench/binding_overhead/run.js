'use strict';
// Per-call cost of the audio library's binding (a 480-sample Float32Array in, a new one out)
// against a minimal node-addon-api addon doing the same copy and clamp, in the same run.
const path = require('node:path');
const { outDir, benchDir } = require('../../scripts/testing/out-dir.js');

const sonalith = require(path.join(outDir(), 'sonalith.node'));
const peer = require(path.join(benchDir(), 'clamp_peer.node'));

const block = new Float32Array(480).map((_, i) => 1.3 * Math.sin(i / 7));
const calls = 200000;

function timeCalls(fn) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < calls; i++) fn(block);
  return Number(process.hrtime.bigint() - start) / calls;
}

// Rounds of the two alternate, so that load on the machine falls on both alike; each round's
// ratio is taken, and the median of the ratios reported with their spread.
const ROUNDS = 7;
for (let i = 0; i < 20000; i++) {
  sonalith.clampToFullScale(block);
  peer.clampToFullScale(block);
}
const ours = [];
const theirs = [];
const ratios = [];
for (let round = 0; round < ROUNDS; round++) {
  ours.push(timeCalls(sonalith.clampToFullScale));
  theirs.push(timeCalls(peer.clampToFullScale));
  ratios.push(ours[round] / theirs[round]);
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
console.log(`sonalith clampToFullScale:       ${median(ours).toFixed(0)} ns/call (median of ${ROUNDS} rounds)`);
console.log(`node-addon-api peer (same work): ${median(theirs).toFixed(0)} ns/call`);
console.log(`ratio: ${median(ratios).toFixed(2)}x, rounds ${Math.min(...ratios).toFixed(2)} .. ${Math.max(...ratios).toFixed(2)} (target: within 2x)`);
