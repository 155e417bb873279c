'use strict';
// The audio library's whole export table: every export, in the library's order, with its kind and
// its members in registration order.
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith } = require('./load-sonalith.js');

const m = sonalith();

const EXPORTS = [
  ['AecKind', 'enum object', ['Reference', 'Standalone']],
  ['clampToFullScale', 'function', []],
  ['setCurrentThreadRealtime', 'function', []],
  ['SendChainNode', 'class', ['clickFilterState', 'configure', 'gateState', 'process']],
  ['EchoCancellerNode', 'class',
    ['frameSamples', 'handleRender', 'implementation', 'metrics', 'processCapture', 'setProcessing']],
  ['TransientNode', 'class', ['process', 'state']],
  ['SystemAudioTap', 'static-only class', ['create', 'createCombined', 'destroy', 'isOpen', 'supported']],
  ['DenoiseNode', 'class', ['process']],
  ['HighpassNode', 'class', ['process', 'reset']],
  ['PeakLimiterNode', 'class', ['process', 'reset']],
  ['GateNode', 'class', ['decide']],
];

const STATIC_ONLY_MESSAGE = 'Class contains no `constructor`, can not new it!';
// What every function has of its own (native functions also keep sloppy-mode 'arguments' and 'caller').
const FUNCTION_OWN_KEYS = ['length', 'name', 'prototype', 'arguments', 'caller'];

// What an export is, and the names of its members in the order they were defined.
function describe(value) {
  if (typeof value === 'object' && value !== null) {
    return ['enum object', Object.getOwnPropertyNames(value)];
  }
  assert.equal(typeof value, 'function');
  const statics = Object.getOwnPropertyNames(value).filter((key) => !FUNCTION_OWN_KEYS.includes(key));
  const prototypeMembers = value.prototype
    ? Object.getOwnPropertyNames(value.prototype).filter((key) => key !== 'constructor')
    : [];
  if (statics.length > 0) return ['static-only class', statics];
  if (prototypeMembers.length > 0) return ['class', prototypeMembers];
  return ['function', []];
}

test('the library exports exactly its table, in order', () => {
  assert.deepEqual(Object.keys(m), EXPORTS.map(([name]) => name));
  assert.deepEqual(Object.getOwnPropertyNames(m), EXPORTS.map(([name]) => name));
});

test('each export has its kind and its members in registration order', () => {
  for (const [name, kind, members] of EXPORTS) {
    assert.deepEqual(describe(m[name]), [kind, members], name);
    if (kind.endsWith('class')) assert.equal(m[name].name, name);
  }
});

test('enum members are numbers, functions and classes behave by their kind', () => {
  assert.deepEqual([m.AecKind.Reference, m.AecKind.Standalone], [0, 1]);
  assert.ok(m.clampToFullScale(new Float32Array([2])) instanceof Float32Array);
  assert.equal(typeof m.setCurrentThreadRealtime().granted, 'boolean');
  assert.throws(() => new m.SystemAudioTap(), { message: STATIC_ONLY_MESSAGE });
  for (const [name, kind] of EXPORTS) {
    if (kind !== 'static-only class') continue;
    for (const member of describe(m[name])[1]) {
      const d = Object.getOwnPropertyDescriptor(m[name], member);
      assert.deepEqual([typeof d.value, d.writable, d.enumerable, d.configurable],
        ['function', false, false, false], `${name}.${member}`);
    }
  }
});
