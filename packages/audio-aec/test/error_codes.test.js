'use strict';
// Every error the audio library throws carries a status name as its `code`; an exception that
// the caller's own code raised while the library read an argument reaches the caller unchanged.
const test = require('node:test');
const assert = require('node:assert/strict');
const { sonalith } = require('./load-sonalith.js');

const m = sonalith();

function codeOf(fn) {
  try {
    fn();
  } catch (error) {
    return error.code;
  }
  return 'returned';
}

test('setProcessing with something that is not an object fails with ObjectExpected', () => {
  const node = new m.EchoCancellerNode(m.AecKind.Standalone);
  for (const options of [null, undefined, 5, 'noiseSuppression', true, Symbol('x'), 1n]) {
    assert.throws(() => node.setProcessing(options), (error) => {
      assert.ok(error instanceof Error);
      assert.equal(error.code, 'ObjectExpected', String(options));
      assert.equal(error.message, 'Expected an object for ProcessingJs');
      return true;
    });
  }
  assert.equal(node.setProcessing({ noiseSuppression: false, autoGainControl: false }), false);
});

test('constructing the class without a constructor fails with a code', () => {
  assert.throws(() => new m.SystemAudioTap(), {
    message: 'Class contains no `constructor`, can not new it!',
    code: 'GenericFailure',
  });
});

test('an exception raised by the caller while an option is read is thrown as it is', () => {
  const node = new m.EchoCancellerNode(m.AecKind.Standalone);
  const own = new RangeError('from the getter');
  const throwing = [
    { get noiseSuppression() { throw own; } },
    { noiseSuppression: true, get autoGainControl() { throw own; } },
    new Proxy({}, { get() { throw own; } }),
  ];
  for (const options of throwing) {
    assert.throws(() => node.setProcessing(options), (error) => error === own);
  }
  // Nothing is left pending: the node still answers.
  assert.equal(node.setProcessing({ noiseSuppression: false, autoGainControl: false }), false);
});

test('wrong arguments of every kind fail with a status name, never a bare engine error', () => {
  const values = [undefined, null, 0, -1, NaN, Infinity, '', 'x', true, {}, [], Symbol('s'), 1n, () => {},
    new Int16Array(2), new Float64Array(2), new Float32Array(new SharedArrayBuffer(8)), new DataView(new ArrayBuffer(8)),
    new Proxy({}, {})];
  const instances = {
    EchoCancellerNode: () => new m.EchoCancellerNode(m.AecKind.Standalone),
    SendChainNode: () => new m.SendChainNode(48000),
    DenoiseNode: () => new m.DenoiseNode(),
    TransientNode: () => new m.TransientNode(1, 48000),
    HighpassNode: () => new m.HighpassNode(100, 48000),
    PeakLimiterNode: () => new m.PeakLimiterNode(0, 50),
    GateNode: () => new m.GateNode(),
  };
  const calls = [];
  for (const value of values) {
    calls.push(['clampToFullScale', () => m.clampToFullScale(value)]);
    for (const [name, make] of Object.entries(instances)) {
      calls.push([`new ${name}`, () => new m[name](value, value, value)]);
      const instance = make();
      for (const method of Object.getOwnPropertyNames(m[name].prototype)) {
        if (method === 'constructor') continue;
        const descriptor = Object.getOwnPropertyDescriptor(m[name].prototype, method);
        if (descriptor.get) {
          calls.push([`${name}.${method} on a foreign this`, () => descriptor.get.call(value)]);
          continue;
        }
        calls.push([`${name}.${method}`, () => instance[method](value, value)]);
        calls.push([`${name}.${method} on a foreign this`, () => m[name].prototype[method].call(value, value)]);
      }
    }
  }
  for (const [what, call] of calls) {
    const code = codeOf(call);
    assert.ok(code === 'returned' || typeof code === 'string', `${what} threw without a code`);
  }
});
