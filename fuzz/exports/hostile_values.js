'use strict';
// Values a careless or hostile caller can hand an addon: every JavaScript kind, the numbers that
// break arithmetic, objects whose reads throw, and buffers in every awkward state.

// A small seeded generator, so that a run that finds a crash can be replayed exactly.
function makeRandom(seed) {
  let state = (seed >>> 0) || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

const NUMBERS = [0, -0, 1, -1, 2, 7, 15, 29.9, 30, 60, 119, 120, 480, 0.5, -0.5, 1e-300, 1e300,
  255, 256, 4095, 65535, 65536, 2 ** 31 - 1, 2 ** 31, -(2 ** 31), 2 ** 32, 2 ** 53, -(2 ** 53),
  Number.MAX_VALUE, Number.MIN_VALUE, NaN, Infinity, -Infinity, 1920, 1080, 3840, 2160, 48000];

const STRINGS = ['', 'a', 'usb', 'USB Audio Device', 'com.apple.Safari', 'Zoom', 'zoom.us',
  '\u0000', 'a\u0000b', '\uD800', '\u{1F600}'.repeat(3), 'x'.repeat(4096), '%00', '../../etc/passwd',
  'file:///etc/passwd', 'NaN', '42', '-1', 'bgra', '420v', 'BGRA', 'nv12'];

function detachedBuffer() {
  const buffer = new ArrayBuffer(64);
  structuredClone(buffer, { transfer: [buffer] });
  return buffer;
}

function throwingGetterObject(keys) {
  const target = {};
  for (const key of keys) {
    Object.defineProperty(target, key, { enumerable: true, get() { throw new Error(`getter ${key}`); } });
  }
  return target;
}

function throwingProxy() {
  const fail = () => { throw new Error('trap'); };
  return new Proxy({}, { get: fail, has: fail, ownKeys: fail, getOwnPropertyDescriptor: fail,
    getPrototypeOf: fail, set: fail, defineProperty: fail, deleteProperty: fail });
}

function throwingFunctionProxy() {
  const fail = () => { throw new Error('trap'); };
  return new Proxy(function target() {}, { get: fail, apply: fail, construct: fail, getPrototypeOf: fail });
}

// Builders of one value each; `keys` are the option keys the target knows (for getters and sweeps).
function valueBuilders(keys, extras) {
  const floats = () => { const a = new Float32Array(480); for (let i = 0; i < a.length; i++) a[i] = Math.sin(i); return a; };
  return [
    () => undefined, () => null, () => true, () => false,
    (r) => r.pick(NUMBERS), (r) => r.pick(STRINGS), () => 10n, () => -(2n ** 70n),
    () => Symbol('s'), () => () => {}, () => () => { throw new Error('callback throws'); },
    () => async () => {}, () => class {}, () => [], () => [1, 2, 3], () => new Array(1e6),
    () => [NaN, Infinity], () => ({}), () => Object.create(null), () => new Date(), () => /x/g,
    () => new Map(), () => Promise.resolve(1), () => new Error('e'), () => throwingProxy(),
    () => throwingFunctionProxy(), () => throwingGetterObject(keys.length ? keys : ['x']),
    () => ({ valueOf() { throw new Error('valueOf'); }, toString() { throw new Error('toString'); } }),
    () => ({ [Symbol.toPrimitive]() { throw new Error('toPrimitive'); } }),
    () => new ArrayBuffer(0), () => new ArrayBuffer(1024), () => detachedBuffer(),
    () => new Float32Array(detachedBuffer()), () => new SharedArrayBuffer(64),
    () => new Float32Array(new SharedArrayBuffer(1920)), () => new ArrayBuffer(16, { maxByteLength: 4096 }),
    () => new Float32Array(new ArrayBuffer(16, { maxByteLength: 4096 })),
    () => new Uint8Array(new ArrayBuffer(33), 1), () => new Float32Array(new ArrayBuffer(4 * 481), 4, 480),
    () => new DataView(new ArrayBuffer(8)), () => Buffer.alloc(8), () => Buffer.alloc(7), () => Buffer.alloc(0),
    () => new Float64Array(480), () => new Int16Array(480), () => new Float32Array(0),
    () => floats(), () => new Float32Array(481), () => new Float32Array(1 << 16),
    ...extras,
  ];
}

// A random value; objects sometimes carry the target's own option keys with hostile values.
function hostileValue(random, keys, extras, depth = 0) {
  const builders = valueBuilders(keys, extras);
  if (depth < 2 && keys.length && random.chance(0.25)) {
    const object = {};
    for (const key of keys) {
      if (random.chance(0.5)) object[key] = hostileValue(random, keys, extras, depth + 1);
    }
    return object;
  }
  return random.pick(builders)(random);
}

function hostileArguments(random, keys, extras) {
  const count = random.pick([0, 0, 1, 1, 1, 2, 2, 3, 4, 7]);
  return Array.from({ length: count }, () => hostileValue(random, keys, extras));
}

module.exports = { makeRandom, hostileValue, hostileArguments, NUMBERS, STRINGS };
