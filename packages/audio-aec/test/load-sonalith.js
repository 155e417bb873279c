'use strict';
// Loads the built audio library the way the host does: as a Node-API addon.
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

function sonalithPath() {
  return path.join(outDir(), 'sonalith.node');
}

module.exports = { sonalith: () => require(sonalithPath()), sonalithPath };
