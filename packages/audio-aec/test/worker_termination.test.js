'use strict';
// Workers terminated in the middle of the audio library's calls, many times for each kind of
// call: the host lives. The calls reach the library's work, its thrown errors, the option getters
// it runs, and the results it allocates. (Each file runs in its own process, so a host that ends
// shows as this file failing.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith, sonalithPath } = require('./load-sonalith.js');
const { terminateMidCall } = require('../../../scripts/testing/terminate-mid-call.js');

const ROUNDS = 8;

const preamble = `
  const m = addon;
  const block = new Float32Array(480).map((_, i) => Math.sin(i / 5));
  const canceller = new m.EchoCancellerNode(m.AecKind.Reference);
  const chain = new m.SendChainNode(48000);
`;

const calls = {
  'echo canceller frames': `canceller.handleRender(block); canceller.processCapture(block); canceller.metrics`,
  'setProcessing through getters': `canceller.setProcessing({ get noiseSuppression() { return true; },
    get autoGainControl() { return false; } })`,
  'a getter that throws': `canceller.setProcessing({ get noiseSuppression() { throw new Error('mine'); } })`,
  'send chain': `chain.process(block, 0)`,
  'wrong arguments': `m.clampToFullScale('not samples')`,
  'new nodes': `new m.EchoCancellerNode(m.AecKind.Standalone); new m.DenoiseNode().process(block)`,
  'realtime promotion': `m.setCurrentThreadRealtime('audio')`,
  'system tap': `try { m.SystemAudioTap.create() } catch {} m.SystemAudioTap.destroy()`,
};

test('terminating Workers in the middle of each kind of call never ends the host', async () => {
  const m = sonalith();
  for (const [name, call] of Object.entries(calls)) {
    await terminateMidCall({ addonPath: sonalithPath(), preamble, call, rounds: ROUNDS, label: name });
    // The main thread's library still answers.
    assert.deepEqual(Array.from(m.clampToFullScale(new Float32Array([2, -0.5]))), [1, -0.5], name);
  }
  m.SystemAudioTap.destroy();
  assert.equal(m.SystemAudioTap.isOpen(), false);
});
