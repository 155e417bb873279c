'use strict';
// Lifetimes that only a separate process shows: whether the host's event loop is let go, streams
// dropped without stop(), Workers that end while frames are in flight.
const test = require('node:test');
const assert = require('node:assert');
const { runChild } = require('./helpers.js');

const world = `
  const host = require(HOST); const glassline = require(GLASSLINE);
  host.reset(); host.displays.add({ width: 1920, height: 1080 });
  host.permissions.set({ screenRecording: true });
  const windowId = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 320, 240] });
`;

test('after stop() and onStop the process ends by itself', () => {
  const child = runChild(world + `
    let frames = 0;
    const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
      onFrame: () => { if (++frames === 3) s.stop(); },
      onStop: (e) => console.log('STOPPED ' + e) });
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /STOPPED null/);
});

test('no frame reaches onFrame after stop(), even one queued while the callback ran', () => {
  // The callback outlasts several frame intervals, so the capture queue has the next frame queued
  // and is waiting on it when stop() is called.
  const child = runChild(world + `
    let frames = 0;
    const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
      onFrame: () => {
        if (++frames !== 3) return;
        const until = Date.now() + 80;
        while (Date.now() < until) {}
        s.stop();
      },
      onStop: (e) => console.log('FRAMES ' + frames + ' STOPPED ' + e) });
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /FRAMES 3 STOPPED null/);
});

test('a session that ends on an error while nobody stops it lets the process end', () => {
  const child = runChild(world + `
    host.screenCapture.setFrameInfo({ contentRect: null });
    const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
      onFrame: () => {}, onStop: (e) => console.log('STOPPED ' + e.message) });
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /STOPPED Invalid content rect/);
});

test('a stream collected without stop() stops its session and lets the process end', () => {
  const child = runChild(world + `
    let s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {}, onStop: () => {},
      onFrame: () => { if (s) { s = null; setImmediate(() => { global.gc(); console.log('COLLECTED'); }); } } });
  `, { args: ['--expose-gc'] });
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /COLLECTED/);
  assert.match(child.stderr, /NATIVE_STREAM_STOP: stop method called/);
});

test('a Worker terminated while its frames are in flight leaves the process whole', () => {
  const child = runChild(world + `
    const { Worker } = require('node:worker_threads');
    const source = 'const { parentPort, workerData } = require("node:worker_threads");' +
      'const glassline = require(workerData.path);' +
      'const s = new glassline.GlassLine({ windowId: workerData.windowId, width: 0, height: 0, frameRate: 119,' +
      '  onStart: () => {},' +
      '  onFrame: () => parentPort.postMessage("frame"), onStop: () => {} });';
    const worker = new Worker(source, { eval: true, workerData: { path: GLASSLINE, windowId } });
    let frames = 0;
    worker.on('message', () => { if (++frames === 5) worker.terminate().then(() => {
      // The capture queue is not left waiting for a frame the ended Worker can no longer take.
      setTimeout(() => { console.log('STREAMS ' + host.screenCapture.streams().length + ' ALIVE'); }, 200);
    }); });
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /ALIVE/);
});

test('two environments share one shutdown flag', () => {
  const child = runChild(world + `
    const { Worker } = require('node:worker_threads');
    let frames = 0;
    const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
      onFrame: () => { frames++; }, onStop: () => {} });
    setTimeout(() => {
      const worker = new Worker('require(require("node:worker_threads").workerData).setGlobalShutdownFlag(true);' +
        'require("node:worker_threads").parentPort.postMessage("set"); setInterval(() => {}, 1000);',
        { eval: true, workerData: GLASSLINE });
      worker.on('message', () => {
        const seen = frames;
        setTimeout(() => {
          console.log('SILENCED ' + (frames <= seen + 1));
          glassline.setGlobalShutdownFlag(false);
          s.stop();
          worker.terminate();
        }, 300);
      });
    }, 200);
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /SILENCED true/);
});

test("a Worker's end does not silence or hold the main thread's streams", () => {
  const child = runChild(world + `
    const { Worker } = require('node:worker_threads');
    const worker = new Worker('require(require("node:worker_threads").workerData);', { eval: true, workerData: GLASSLINE });
    worker.on('exit', () => {
      let frames = 0;
      const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
        onFrame: () => { if (++frames === 3) s.stop(); },
        onStop: (e) => console.log('FRAMES ' + frames + ' STOPPED ' + e) });
    });
  `);
  assert.strictEqual(child.status, 0, child.stderr.slice(-2000));
  assert.match(child.stdout, /FRAMES 3 STOPPED null/);
});
