'use strict';
// A block that overshoots full scale goes through the limiter (-1 dBFS ceiling) and the clamp.
module.exports = async function run({ sonalith }) {
  const block = new Float32Array([0.2, 0.95, 1.6, 0.4, -1.3, 0.1, NaN, Infinity]);
  const limiter = new sonalith.PeakLimiterNode(-1, 50);
  const fmt = (a) => Array.from(a, (x) => (Number.isFinite(x) ? x.toFixed(4) : String(x))).join(' ');
  console.log(`input          ${fmt(block)}`);
  console.log(`limited -1 dB  ${fmt(limiter.process(block, 48000))}`);
  console.log(`clamped        ${fmt(sonalith.clampToFullScale(block))}`);
};
