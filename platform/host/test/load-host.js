'use strict';
// Loads macsim_host.node from the build's output folder.
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const hostPath = path.join(outDir(), 'macsim_host.node');

module.exports = { hostPath, loadHost: () => require(hostPath) };
