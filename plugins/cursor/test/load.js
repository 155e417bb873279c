'use strict';
// Loads the simulated platform's host controls and pointerscope from the build output.
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const hostPath = path.join(outDir(), 'macsim_host.node');
const addonPath = path.join(outDir(), 'pointerscope.node');
const host = require(hostPath);
const pointerscope = require(addonPath);

// An empty world in which the process is trusted for accessibility.
function trustedWorld() {
  host.reset();
  host.permissions.set({ accessibility: true });
}

// djb2 over `bytes`, printed as eight lowercase hex digits.
function djb2(bytes) {
  let hash = 5381;
  for (const byte of bytes) hash = (Math.imul(hash, 33) + byte) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

// Width, height and colour type from a PNG file's header chunk.
function pngHeader(buffer) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!buffer.subarray(0, 8).equals(signature) || buffer.toString('latin1', 12, 16) !== 'IHDR') return null;
  return { width: buffer.readUInt32BE(16), height: buffer.readUInt32BE(20), bitDepth: buffer[24], colorType: buffer[25] };
}

module.exports = { host, pointerscope, hostPath, addonPath, trustedWorld, djb2, pngHeader };
