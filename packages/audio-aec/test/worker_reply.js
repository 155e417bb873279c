'use strict';
// Runs `source` in a Worker and resolves with the first message it posts, once it has exited
// (so that whatever it left behind can be checked); rejects when the Worker throws.
const { Worker } = require('node:worker_threads');

async function workerReply(source, workerData) {
  const worker = new Worker(source, { eval: true, workerData });
  const [reply] = await Promise.all([
    new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); }),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  return reply;
}

module.exports = { workerReply };
