'use strict';
// Loads the simulated platform's host controls and panescout from the build output.
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const panescout = require(path.join(outDir(), 'panescout.node'));

// Runs `body` and checks that every CF object and element handle it made was released.
function withoutLeaks(t, body) {
  const objects = host.cfLiveCount();
  const elements = host.ax.liveCount();
  const result = body();
  t.assert.strictEqual(host.ax.liveCount(), elements, 'accessibility element handles leaked');
  t.assert.strictEqual(host.cfLiveCount(), objects, 'CF objects leaked');
  return result;
}

module.exports = { host, panescout, withoutLeaks, addonPath: path.join(outDir(), 'panescout.node'), hostPath: path.join(outDir(), 'macsim_host.node') };
