'use strict';
// The capture options as a hostile or careless caller gives them, and streams that must not keep
// the process alive.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { framepump, freshWorld } = require('./helpers.js');

// Each key with a value of its own type.
const VALID = {
  width: 640, height: 480, frameRate: 15, windowId: 0, displayId: 0, excludePid: 0, showCursor: false, pixelFormat: 0,
  onStart() {}, onStop() {}, onFrame() {}, onStatus() {}, onError() {},
};
const KEYS = Object.keys(VALID);

test('a throwing option getter leaves its exception to `new`, and nothing after it is read', () => {
  freshWorld();
  for (const failing of KEYS) {
    const read = [];
    const options = {};
    for (const key of KEYS) {
      Object.defineProperty(options, key, {
        get() {
          if (key === failing) throw new Error(`no ${key}`);
          read.push(key);
          return VALID[key];
        },
      });
    }
    assert.throws(() => new framepump.CoreGraphicsStream(options), { message: `no ${failing}` }, failing);
    assert.deepEqual(read, KEYS.slice(0, KEYS.indexOf(failing)), failing);
  }
});

test('a Proxy whose traps throw leaves the exception to `new`', () => {
  freshWorld();
  const cases = [
    [{ has: () => true, get() { throw new Error('get trap'); } }, 'get trap'],
    [{ has() { throw new Error('has trap'); } }, 'has trap'],
    [{ has: (target, key) => key === 'frameRate', get(target, key) { throw new Error(`get ${String(key)}`); } }, 'get frameRate'],
  ];
  for (const [handler, message] of cases)
    assert.throws(() => new framepump.CoreGraphicsStream(new Proxy({}, handler)), { message });
  // A Proxy that answers is read like any object.
  assert.equal(typeof new framepump.CoreGraphicsStream(new Proxy({ ...VALID }, {})).start, 'function');
});

test('a value of the wrong type throws its conversion error and stops the reading', () => {
  freshWorld();
  const cases = [
    ['width', 'wide', 'A number was expected'],
    ['windowId', {}, 'A number was expected'],
    ['showCursor', 1, 'A boolean was expected'],
  ];
  for (const [key, value, message] of cases) {
    let touched = false;
    const options = { [key]: value };
    Object.defineProperty(options, 'onError', { get() { touched = true; return () => {}; } });
    assert.throws(() => new framepump.CoreGraphicsStream(options), { name: 'TypeError', message }, key);
    assert.equal(touched, false, `${key}: reading stopped at the first error`);
  }
  assert.throws(() => new framepump.CoreGraphicsStream({ onFrame: undefined }));
  assert.throws(() => new framepump.CoreGraphicsStream({ onStop: 42 }));
  // excludePid of another type is taken as 0 without an error.
  assert.equal(typeof new framepump.CoreGraphicsStream({ excludePid: 'me' }).start, 'function');
});

// Runs `source` in a fresh node with the test helpers; a process that does not end is killed.
function runChild(source) {
  const helpers = JSON.stringify(path.join(__dirname, 'helpers.js'));
  return spawnSync(process.execPath, ['-e', `const h = require(${helpers});\n${source}`],
    { timeout: 20000, encoding: 'utf8', env: { ...process.env } });
}

const idleCases = [
  ['a stream with every callback that is never started',
    `h.freshWorld(); new h.framepump.CoreGraphicsStream({ onStart() {}, onStop() {}, onFrame() {}, onStatus() {}, onError() {} });`],
  ['a stream started and stopped: onStop runs, then the loop ends',
    `h.freshWorld();
     const s = new h.framepump.CoreGraphicsStream({ onStop() { console.log('stopped'); }, onFrame() {} });
     s.start(); setTimeout(() => s.stop(), 50);`],
  ['a stream started and stopped after a Worker that loaded framepump ended',
    `const { Worker } = require('node:worker_threads');
     h.freshWorld();
     const w = new Worker('require(' + JSON.stringify(${JSON.stringify(path.join(__dirname, 'helpers.js'))}) + ')', { eval: true });
     w.once('exit', () => {
       const s = new h.framepump.CoreGraphicsStream({ onStart() {}, onStop() {}, onFrame() {} });
       s.start(); setTimeout(() => s.stop(), 50);
     });`],
  ['a space subscription that was ended',
    `h.freshWorld(); h.framepump.subscribeToSpaceChanges(() => {})();`],
];

for (const [name, source] of idleCases) {
  test(`the process ends: ${name}`, () => {
    const child = runChild(source);
    assert.equal(child.error, undefined, `${name}: the process did not end (${child.error && child.error.code})`);
    assert.equal(child.status, 0, child.stderr);
    if (name.includes('onStop runs')) assert.equal(child.stdout, 'stopped\n');
  });
}
