'use strict';
// GateNode: the gate's decision on levels the caller measured.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');

const { GateNode, TransientNode } = require(path.join(outDir(), 'sonalith.node'));

const MIN = 0.002;
const HOLD = 200;
const STRENGTH = 12;

// Runs [t, level, expected verdict] steps through one node.
function runSteps(node, steps, params = [MIN, HOLD, STRENGTH]) {
  for (const [t, level, expected] of steps) {
    assert.deepEqual(node.decide(level, t, ...params), expected, `t=${t} level=${level}`);
  }
}

const verdict = (open, latched, floor) => ({ open, latched, floor });

test('the first decision learns and keeps the gate open', () => {
  const loud = new GateNode().decide(0.01, 987654, MIN, HOLD, STRENGTH);
  assert.deepEqual(loud, verdict(true, false, 0.01));
  assert.deepEqual(Object.keys(loud), ['open', 'latched', 'floor']);
  assert.deepEqual(new GateNode().decide(0.0001, -3, MIN, HOLD, STRENGTH), verdict(true, false, 0.0005));
});

test('a window rolls at 1500 ms, not at 1499.9', () => {
  // Learning holds the gate open; once the first window has rolled a quiet level starts the hold.
  const early = new GateNode();
  runSteps(early, [[0, 0.0005, verdict(true, false, 0.0005)], [1499.9, 0.0015, verdict(true, false, 0.0005)],
    [1499.95, 0.0015, verdict(true, false, 0.0005)]]);
  const rolled = new GateNode();
  runSteps(rolled, [[0, 0.0005, verdict(true, false, 0.0005)], [1500, 0.0015, verdict(true, false, 0.0005)],
    [1700, 0.0015, verdict(false, false, 0.0005)]]);
});

test('open, close and hold after learning', () => {
  const node = new GateNode();
  runSteps(node, [
    [0, 0.0005, verdict(true, false, 0.0005)],
    [1500, 0.0005, verdict(true, false, 0.0005)],     // not latched: the hold starts
    [1700, 0.0015, verdict(false, false, 0.0005)],    // closed after 200 ms
    [1710, 0.002, verdict(false, false, 0.0005)],     // equal to openAt: stays closed
    [1720, 0.0021, verdict(true, true, 0.0005)],      // above openAt: opens and latches
    [1730, 0.0011, verdict(true, true, 0.0005)],      // above closeAt 0.001 keeps it open
    [2000, 0.0005, verdict(true, true, 0.0005)],      // the hold starts at 2000
    [2150, 0.0015, verdict(true, true, 0.0005)],      // a louder call clears it
    [2200, 0.0005, verdict(true, true, 0.0005)],      // and a later fall starts it afresh
    [2399.9, 0.0005, verdict(true, true, 0.0005)],
    [2400, 0.0005, verdict(false, false, 0.0005)],
  ]);
});

test('strength is limited to 6..36 dB', () => {
  // Floor 0.004: 6 dB gives openAt 0.004 * 10^0.3 (about 0.00798); 36 dB is capped at 4 * floor.
  const learn = (strength) => {
    const node = new GateNode();
    node.decide(0.004, 0, MIN, HOLD, strength);
    node.decide(0.004, 1500, MIN, HOLD, strength);
    node.decide(0.004, 1700, MIN, HOLD, strength); // closes after the hold
    return node;
  };
  for (const strength of [3, 6, -100]) {
    assert.equal(learn(strength).decide(0.0079, 1710, MIN, HOLD, strength).open, false);
    assert.equal(learn(strength).decide(0.0080, 1710, MIN, HOLD, strength).open, true);
  }
  for (const strength of [36, 50]) {
    assert.equal(learn(strength).decide(0.016, 1710, MIN, HOLD, strength).open, false);
    assert.equal(learn(strength).decide(0.01601, 1710, MIN, HOLD, strength).open, true);
  }
});

test('a NaN level never opens the gate', () => {
  const node = new GateNode();
  runSteps(node, [[0, 0.0005, verdict(true, false, 0.0005)], [1500, 0.0005, verdict(true, false, 0.0005)],
    [1700, NaN, verdict(false, false, 0.0005)], [1800, NaN, verdict(false, false, 0.0005)]]);
});

test('arguments and this are checked; a failed call leaves the state alone', () => {
  const node = new GateNode();
  node.decide(0.003, 0, MIN, HOLD, STRENGTH);
  assert.throws(() => node.decide(0.001, 1500, MIN, HOLD, 'x'), { code: 'NumberExpected' });
  assert.throws(() => node.decide(0.001, 1500), { code: 'NumberExpected' });
  assert.throws(() => node.decide(), { code: 'NumberExpected' });
  // Had a failed call counted, its window roll would have brought the floor down to 0.001.
  assert.deepEqual(node.decide(0.002, 10, MIN, HOLD, STRENGTH), verdict(true, false, 0.002));
  assert.throws(() => GateNode.prototype.decide.call(new TransientNode(0, 48000), 0, 0, 0, 0, 0),
    { code: 'InvalidArg', message: 'Value is not an instance of class `GateNode`' });
  assert.throws(() => GateNode.prototype.decide.call({}, 0, 0, 0, 0, 0),
    { message: 'Failed to unwrap exclusive reference of `GateNode` type from napi value' });
});
