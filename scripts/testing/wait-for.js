'use strict';
// Waiting in the JavaScript suites and demos: for a while, until a condition holds (polled, so
// that callbacks queued from native threads get their turn in between), or for a promise that
// does not keep the process alive by itself.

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

// Awaits a promise, keeping the event loop alive meanwhile: a promise settled from a native
// thread-safe function that does not hold the loop (deskanchor's, by design) would otherwise let
// the process exit before it settles.
async function settled(promise) {
  const timer = setInterval(() => {}, 1000);
  try {
    return await promise;
  } finally {
    clearInterval(timer);
  }
}

module.exports = { sleep, waitFor, settled };
