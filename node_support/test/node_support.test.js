'use strict';
// node_support's Node-facing helpers in a real Node, through a test-only addon.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { outDir } = require('../../scripts/testing/out-dir.js');
const { terminateMidCall } = require('../../scripts/testing/terminate-mid-call.js');

const probePath = path.join(outDir(), 'node_support_probe.node');
const probe = require(probePath);

// Runs `source` in a fresh node; the result of a process that hangs or dies shows in status/signal.
function runChild(source, timeout = 20000) {
  return spawnSync(process.execPath, ['-e', source], { timeout, encoding: 'utf8', env: { ...process.env } });
}

test('options: keys are read in order with unchecked conversions', () => {
  assert.deepEqual({ ...probe.readOptions({ a: 5, b: 6, c: false, d: 'x' }) }, { a: 5, b: 6, c: false, d: 'x' });
  assert.deepEqual({ ...probe.readOptions({}) }, {});
  assert.deepEqual({ ...probe.readOptions(Object.create({ a: 9 })) }, { a: 9 }, 'inherited keys count');
  assert.deepEqual({ ...probe.readOptions(42) }, {}, 'a primitive has no keys');
  assert.deepEqual({ ...probe.readOptions({ d: undefined }) }, { d: undefined }, 'present with undefined');
  assert.deepEqual({ ...probe.readOptions({ d: undefined }, true) }, {}, 'undefined counts as missing');
  assert.throws(() => probe.readOptions({ a: 'five' }), { name: 'TypeError', message: 'A number was expected' });
});

test('options: a throwing getter or Proxy trap leaves its exception pending and stops the reading', () => {
  const read = [];
  const failures = [
    { get a() { throw new Error('getter a'); }, get b() { read.push('b'); return 1; } },
    new Proxy({}, { get(target, key) { if (key === 'b') throw new Error('getter b'); read.push(key); return 1; }, has: () => true }),
    new Proxy({}, { has() { throw new Error('has trap'); } }),
  ];
  assert.throws(() => probe.readOptions(failures[0]), { message: 'getter a' });
  assert.throws(() => probe.readOptions(failures[1]), { message: 'getter b' });
  assert.throws(() => probe.readOptions(failures[2]), { message: 'has trap' });
  assert.deepEqual(read, ['a'], 'nothing is read after the failure');
  // A conversion error also stops the reading: the first error is the one thrown.
  let touched = false;
  assert.throws(() => probe.readOptions({ a: {}, get b() { touched = true; return 1; } }), { name: 'TypeError' });
  assert.equal(touched, false);
});

test('errors: a failed call becomes a pending Error from the last error information; the first error wins', () => {
  assert.throws(() => probe.failNumberConversion('x'), { name: 'TypeError', message: 'A number was expected' });
  assert.equal(probe.failNumberConversion(3), 3);
  assert.throws(() => probe.throwTwice(), { name: 'TypeError', message: 'first' });
});

test('callbacks: queued calls run in order after a release; an abort drops what is still queued', async () => {
  const released = [];
  await new Promise((resolve) => {
    probe.callFromThread((n) => { released.push(n); if (n === 99) resolve(); }, 100, false);
  });
  assert.deepEqual(released, Array.from({ length: 100 }, (_, i) => i));

  assert.throws(() => probe.callFromThread(42, 1, false));
  // Aborted before the JavaScript thread could take any of them: none is delivered.
  const aborted = [];
  probe.callFromThread((n) => aborted.push(n), 1000, true);
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepEqual(aborted, []);
});

test('callbacks: an unreferenced callback lets the process end', () => {
  const child = runChild(`require(${JSON.stringify(probePath)}).holdUnreferenced(() => {});`);
  assert.equal(child.error, undefined, 'the process did not end');
  assert.equal(child.status, 0, child.stderr);
});

test('callbacks: a Worker that ends while a thread floods its callback takes nothing down', async () => {
  for (let i = 0; i < 10; ++i) {
    const worker = new Worker(`
      const probe = require(${JSON.stringify(probePath)});
      probe.queueUntilClosed(() => {});
      require('node:worker_threads').parentPort.postMessage('ready');
      setInterval(() => {}, 1000);
    `, { eval: true });
    await new Promise((resolve) => worker.once('message', resolve));
    await worker.terminate();
  }
});

test('cleanup: a hook runs once per environment, however often the module is loaded there', async () => {
  const before = probe.cleanupRuns();
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const first = require(${JSON.stringify(probePath)});
    first.registerCleanup();
    first.registerCleanup();
    delete require.cache[${JSON.stringify(probePath)}];
    require(${JSON.stringify(probePath)}).registerCleanup();
    parentPort.postMessage('ready');
  `, { eval: true });
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  await new Promise((resolve) => worker.once('message', resolve));
  await exited;
  assert.equal(probe.cleanupRuns(), before + 1);
});

test('errors: Workers terminated in the middle of failing calls never end the host', async () => {
  await terminateMidCall({
    addonPath: probePath,
    call: `try { addon.failNumberConversion('x'); } catch {}
      try { addon.readOptions({ a: 'x' }); } catch {}
      addon.throwTwice()`,
    rounds: 20,
    label: 'failing calls',
  });
});

test('residency: an addon loaded only by a Worker stays mapped after the Worker ends', () => {
  // Platform threads may still hold blocks with the addon's code; an unmapped file would crash them.
  const child = runChild(`
    const fs = require('node:fs');
    const { Worker } = require('node:worker_threads');
    const worker = new Worker('require(${JSON.stringify(probePath)}).registerCleanup()', { eval: true });
    worker.once('exit', () => {
      const mapped = fs.readFileSync('/proc/self/maps', 'utf8').includes(${JSON.stringify(path.basename(probePath))});
      process.stdout.write(String(mapped));
    });
  `);
  assert.equal(child.status, 0, child.stderr);
  assert.equal(child.stdout, 'true');
});

test('exports: a native exception becomes an Error for the caller and the process goes on', () => {
  assert.throws(() => probe.throwNative('allocation'), { name: 'Error', message: 'out of memory' });
  assert.throws(() => probe.throwNative('runtime'), { name: 'Error', message: 'engine failed' });
  assert.throws(() => probe.throwNative('other'), { name: 'Error', message: 'unknown native failure' });
  assert.equal(probe.throwNative.name, 'throwNative');
  assert.equal(probe.cleanupRuns(), probe.cleanupRuns(), 'the module still answers');
});
