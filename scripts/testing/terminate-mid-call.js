'use strict';
// Terminates Workers in the middle of an addon's calls, again and again: the host must live.
const { Worker } = require('node:worker_threads');

// Each round starts a Worker that loads `addonPath` as `addon`, runs `preamble` once, then runs
// `call` (source text) in an endless loop, and is terminated after `round` milliseconds.
async function terminateMidCall({ addonPath, call, preamble = '', rounds, label = call }) {
  for (let round = 0; round < rounds; ++round) {
    const worker = new Worker(`
      const addon = require(${JSON.stringify(addonPath)});
      ${preamble}
      require('node:worker_threads').parentPort.postMessage('running');
      for (;;) { try { ${call}; } catch {} }
    `, { eval: true });
    const exited = new Promise((resolve) => worker.once('exit', resolve));
    // A Worker that fails before it runs reports why instead of being waited for.
    await new Promise((resolve, reject) => {
      worker.once('message', resolve);
      worker.once('error', reject);
      exited.then(() => reject(new Error(`${label}: the Worker ended before it ran`)));
    });
    await new Promise((resolve) => setTimeout(resolve, round));
    await worker.terminate();
    await exited;
  }
}

module.exports = { terminateMidCall };
