'use strict';
// Collecting events that panescout delivers through its thread-safe callbacks.
const { host } = require('./load.js');

// A callback that records what it is given, and a way to wait for a number of recorded events.
function recorder() {
  const events = [];
  const callback = (event) => events.push(event);
  async function waitFor(count, timeoutMs = 2000) {
    const deadline = Date.now() + timeoutMs;
    while (events.length < count && Date.now() < deadline) {
      host.pump();
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
    return events;
  }
  // Lets posted work and queued deliveries run, then returns what arrived.
  async function settle(turns = 5) {
    for (let i = 0; i < turns; ++i) {
      host.pump();
      await new Promise((resolve) => setImmediate(resolve));
    }
    return events;
  }
  return { events, callback, waitFor, settle };
}

module.exports = { recorder };
