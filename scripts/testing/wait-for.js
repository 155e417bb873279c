'use strict';
// Waiting in the JavaScript suites: for a while, or until a condition holds (polled, so that
// callbacks queued from native threads get their turn in between).

const POLL_MS = 5;
const DEFAULT_TIMEOUT_MS = 10000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once `predicate()` is true; rejects after `timeoutMs`, naming the predicate.
async function waitFor(predicate, timeoutMs = DEFAULT_TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + predicate.toString());
    await sleep(POLL_MS);
  }
}

module.exports = { sleep, waitFor };
