'use strict';
// A child process of the runner: `node child.js <addon> <export> <seed> <calls> <mode> [trace]`.
// mode "calls" calls the export on this thread; mode "workers" does the same in Workers that the
// main thread terminates in the middle of their calls, again and again.
const { Worker } = require('node:worker_threads');
const { prepareDesktop, runCalls } = require('./call_loop.js');

const [addon, exportName, seedText, callsText, mode, trace] = process.argv.slice(2);
const seed = Number(seedText);
const calls = Number(callsText);
let uncaught = 0;
// A callback of ours that throws surfaces here, as any throwing callback does in a host.
process.on('uncaughtException', () => { uncaught++; });
process.on('unhandledRejection', () => { uncaught++; });

function report(extra) {
  process.stdout.write(JSON.stringify({ done: true, uncaught, ...extra }) + '\n');
}

async function terminateWorkersMidCall(rounds) {
  const body = `
    const { workerData, parentPort } = require('node:worker_threads');
    const { prepareDesktop, runCalls } = require(${JSON.stringify(require.resolve('./call_loop.js'))});
    process.on('uncaughtException', () => {});
    // The simulated desktop is the test's, not the addon's: lay it out before the Worker can be
    // terminated, so that every termination lands in the addon's load or in its calls.
    const ids = prepareDesktop();
    parentPort.postMessage('ready');
    for (let round = 0; ; round++) runCalls({ ...workerData, ids, seed: workerData.seed + round, calls: 50 });
  `;
  for (let round = 0; round < rounds; round++) {
    const worker = new Worker(body, { eval: true, workerData: { addon, exportName, seed: seed + round * 7919 } });
    worker.on('error', () => {});
    const exited = new Promise((resolve) => worker.once('exit', resolve));
    await new Promise((resolve) => { worker.once('message', resolve); worker.once('exit', resolve); });
    await new Promise((resolve) => setTimeout(resolve, (round * 37) % 23));
    await worker.terminate();
    await exited;
  }
}

(async () => {
  if (mode === 'workers') {
    await terminateWorkersMidCall(Math.max(1, Math.round(calls / 100)));
    report({ mode });
  } else {
    const { threw } = runCalls({ addon, exportName, ids: prepareDesktop(), seed, calls, trace });
    // Let queued callbacks run, so that a crash in one is seen here.
    await new Promise((resolve) => setTimeout(resolve, 100));
    report({ mode, calls, threw });
  }
  process.exit(0);
})();
