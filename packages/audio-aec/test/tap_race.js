'use strict';
// Workers racing to create the system tap, round after round: every Worker waits at a shared
// barrier, then calls SystemAudioTap.create at once. The main thread counts each round's outcomes,
// checks the simulated system, destroys the tap and starts the next round.
const { Worker } = require('node:worker_threads');

const OUTCOME = { opened: 1, alreadyOpen: 2, other: 3 };

const workerSource = `
  const { workerData } = require('node:worker_threads');
  const { SystemAudioTap } = require(workerData.sonalith);
  const control = new Int32Array(workerData.control);
  const outcomes = new Int32Array(workerData.outcomes);
  for (let round = 1; round <= workerData.rounds; ++round) {
    while (Atomics.load(control, 0) < round) Atomics.wait(control, 0, round - 1);
    let outcome = 3;
    try {
      SystemAudioTap.create();
      outcome = 1;
    } catch (err) {
      if (err.message === 'a system audio tap is already open') outcome = 2;
    }
    outcomes[(round - 1) * workerData.workers + workerData.index] = outcome;
    Atomics.add(control, 1, 1);
    Atomics.notify(control, 1);
  }
`;

// Returns per round { opened, alreadyOpen, other, aggregates, taps }.
async function raceWorkers({ sonalith, host, workers, rounds }) {
  const control = new SharedArrayBuffer(8);  // [round started, workers done]
  const outcomes = new SharedArrayBuffer(4 * workers * rounds);
  const c = new Int32Array(control);
  const o = new Int32Array(outcomes);
  const threads = [];
  for (let index = 0; index < workers; ++index) {
    threads.push(new Worker(workerSource, {
      eval: true,
      workerData: { sonalith: sonalith.path, control, outcomes, rounds, workers, index },
    }));
  }
  const exited = threads.map((w) => new Promise((resolve, reject) => {
    w.once('error', reject);
    w.once('exit', resolve);
  }));
  // Let every Worker load the library before the first round starts.
  await new Promise((resolve) => setTimeout(resolve, 100));
  const results = [];
  for (let round = 1; round <= rounds; ++round) {
    Atomics.store(c, 1, 0);
    Atomics.store(c, 0, round);
    Atomics.notify(c, 0);
    while (Atomics.load(c, 1) < workers) Atomics.wait(c, 1, Atomics.load(c, 1), 10000);
    const row = o.subarray((round - 1) * workers, round * workers);
    const counts = host.audio.counts();
    results.push({
      opened: row.filter((x) => x === OUTCOME.opened).length,
      alreadyOpen: row.filter((x) => x === OUTCOME.alreadyOpen).length,
      other: row.filter((x) => x === OUTCOME.other).length,
      aggregates: counts.aggregates,
      taps: counts.taps,
    });
    sonalith.module.SystemAudioTap.destroy();
  }
  await Promise.all(exited);
  return results;
}

module.exports = { raceWorkers };
