'use strict';
// Where the build puts everything the host loads: addons, the audio library, the sidecar.
const path = require('node:path');

function outDir() {
  return process.env.BREVVO_OUT ? path.resolve(process.env.BREVVO_OUT) : path.resolve(__dirname, '..', '..', 'build', 'out');
}

module.exports = { outDir };
