'use strict';
// The speech sidecar's request wire format, written once for the tests, the demo and the
// benchmark: a little-endian 32-bit sample count, then that many little-endian 32-bit floats
// (16 kHz mono).

const HEADER_BYTES = 4;
const BYTES_PER_SAMPLE = 4;
const INT16_FULL_SCALE = 32768;

// Just the header announcing `count` samples.
function frameHeader(count) {
  const bytes = Buffer.alloc(HEADER_BYTES);
  bytes.writeUInt32LE(count, 0);
  return bytes;
}

// A whole request from float samples (any array-like of numbers).
function frameFromFloats(samples) {
  const bytes = Buffer.alloc(HEADER_BYTES + BYTES_PER_SAMPLE * samples.length);
  bytes.writeUInt32LE(samples.length, 0);
  for (let i = 0; i < samples.length; i++) bytes.writeFloatLE(samples[i], HEADER_BYTES + BYTES_PER_SAMPLE * i);
  return bytes;
}

// 16-bit little-endian PCM (a Buffer) as floats in [-1, 1).
function floatsFromInt16(raw) {
  const samples = new Float32Array(raw.length >> 1);
  for (let i = 0; i < samples.length; i++) samples[i] = raw.readInt16LE(2 * i) / INT16_FULL_SCALE;
  return samples;
}

// A whole request from 16-bit PCM, as recordings and synthetic speech come.
function frameFromInt16(raw) {
  return frameFromFloats(floatsFromInt16(raw));
}

module.exports = { frameHeader, frameFromFloats, floatsFromInt16, frameFromInt16 };
