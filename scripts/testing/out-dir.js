'use strict';
// The one place that says where the build puts things: what the host loads (addons, the audio
// library, the sidecar, libmacsim) in <build>/out, benchmark programs in <build>/benchmarks.
// BREVVO_OUT names the first; the second sits beside it.
const path = require('node:path');

function outDir() {
  return process.env.BREVVO_OUT ? path.resolve(process.env.BREVVO_OUT) : path.resolve(__dirname, '..', '..', 'build', 'out');
}

function benchDir() {
  return path.join(path.dirname(outDir()), 'benchmarks');
}

module.exports = { outDir, benchDir };
