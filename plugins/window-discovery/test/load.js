'use strict';
// Loads the simulated platform's host controls and panescout from the build output.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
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

const addonPath = path.join(outDir(), 'panescout.node');
const hostPath = path.join(outDir(), 'macsim_host.node');

// Runs each call (source text over `addon`) in one Worker that has loaded the host controls and
// panescout; resolves, once the Worker has ended, with what each call gave: 'no error' or the
// message of what it threw.
async function errorsInWorker(calls) {
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    const messages = [];
    for (const call of [${calls.map((call) => `() => ${call}`).join(', ')}]) {
      try { call(); messages.push('no error'); } catch (error) { messages.push(error.message); }
    }
    parentPort.postMessage(messages);
  `, { eval: true });
  const [messages] = await Promise.all([
    new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  return messages;
}

module.exports = { host, panescout, withoutLeaks, errorsInWorker, addonPath, hostPath };
