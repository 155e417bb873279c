'use strict';
// The crash hooks end processes, so each case runs in a child process of its own.
const test = require('node:test');
const assert = require('node:assert');
const { runChild } = require('./helpers.js');

// (module (memory 1) (func (export "load") (param i32) (result i32) local.get 0 i32.load))
const wasmLoad = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x06, 0x01, 0x60, 0x01, 0x7f, 0x01, 0x7f,
  0x03, 0x02, 0x01, 0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x07, 0x08, 0x01, 0x04, 0x6c, 0x6f, 0x61, 0x64, 0x00, 0x00,
  0x0a, 0x09, 0x01, 0x07, 0x00, 0x20, 0x00, 0x28, 0x02, 0x00, 0x0b];

// V8 reports the trap as WebAssembly.RuntimeError "memory access out of bounds"; without Node's
// SIGSEGV handler in the chain the access would crash the process instead.
test('a WebAssembly out-of-bounds access still throws after the addon is loaded', () => {
  const child = runChild(`
    require(GLASSLINE);
    const { exports } = new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array(${JSON.stringify(wasmLoad)})));
    for (let i = 0; i < 3; i++) {
      try { exports.load(0x7ffffff0); console.log('NO TRAP'); }
      catch (e) { console.log(e instanceof WebAssembly.RuntimeError ? e.message : 'OTHER ' + e); }
    }
    console.log('LOAD ' + exports.load(0));
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.strictEqual(child.stdout, 'memory access out of bounds\n'.repeat(3) + 'LOAD 0\n');
});

test('an uncaught framework exception prints its reason and each frame of its call stack', () => {
  const child = runChild(`
    const host = require(HOST); require(GLASSLINE);
    host.system.raiseUncaughtException('boom', ['frame one', 'frame two', 'frame three']);
    setTimeout(() => {}, 10000);
  `);
  assert.strictEqual(child.signal, 'SIGABRT');
  assert.match(child.stdout, /🚨 Uncaught NSException: boom\n {4}frame one\n {4}frame two\n {4}frame three\n/);
});

// Under a preloaded AddressSanitizer runtime, its own SIGSEGV and SIGBUS handlers come before ours
// in the chain and decide those two signals' outcome.
const sanitizerOwns = (process.env.LD_PRELOAD || '').includes('asan') ? ['SIGSEGV', 'SIGBUS'] : [];

test('fatal signals are reported once and end the process with that signal', () => {
  const signals = [['SIGBUS', 7], ['SIGSEGV', 11], ['SIGILL', 4], ['SIGABRT', 6]];
  for (const [name, number] of signals.filter(([name]) => !sanitizerOwns.includes(name))) {
    const child = runChild(`
      require(GLASSLINE);
      process.kill(process.pid, ${JSON.stringify(name)});
      setTimeout(() => console.log('SURVIVED'), 2000);
    `);
    assert.strictEqual(child.signal, name, child.stdout + child.stderr.slice(-1000));
    const reports = child.stdout.split(`🚨 Signal ${number}, backtrace:\n`).length - 1;
    assert.strictEqual(reports, 1, child.stdout);
    assert.doesNotMatch(child.stdout, /SURVIVED/);
  }
});
