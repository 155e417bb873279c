'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { spawnSync, execFileSync } = require('node:child_process');
const { host, deskanchor, hostPath, addonPath, freshMac, settled, endWorkerWhileHeld } = require('./load.js');
const fixtures = require('./fixtures.js');
const decode = (...args) => settled(deskanchor.decodeWallpaperStillAsync(...args));

function isJpeg(buffer) {
  return Buffer.isBuffer(buffer) && buffer[0] === 0xff && buffer[1] === 0xd8;
}

test('a non-string or missing path resolves with null', async () => {
  assert.equal(await decode(42), null);
  assert.equal(await decode(), null);
  assert.equal(await decode({ toString: () => '/a.jpg' }), null);
});

test('stills are limited to the largest screen side in pixels (2880 here)', async () => {
  const { write } = freshMac();
  host.displays.add({ width: 1440, height: 900, scale: 2 });
  host.displays.add({ x: 1440, width: 2560, height: 1440, scale: 1 });
  write('/Pictures/wide.jpg', fixtures.jpeg(4000, 2000));
  const jpeg = await decode('/Pictures/wide.jpg');
  assert.ok(isJpeg(jpeg));
  assert.deepEqual(fixtures.jpegSize(jpeg), { width: 2880, height: 1440 });
});

test('with no screens the limit is 3840', async () => {
  const { write } = freshMac();
  write('/wide.jpg', fixtures.jpeg(4000, 1000));
  assert.deepEqual(fixtures.jpegSize(await decode('/wide.jpg')), { width: 3840, height: 960 });
});

test('HEIC stills of every kind come out as 8-bit JPEG at their own size', async () => {
  const { write } = freshMac();
  const kinds = [{}, { bits: 10 }, { alpha: true }, { primaries: 12 }];
  for (const kind of kinds) {
    write('/still.heic', fixtures.heic(320, 240, kind));
    const jpeg = await decode('/still.heic');
    assert.ok(isJpeg(jpeg), JSON.stringify(kind));
    assert.deepEqual(fixtures.jpegSize(jpeg), { width: 320, height: 240 }, JSON.stringify(kind));
  }
});

test('movies give their first frame upright, whatever the case of the extension', async () => {
  const { write } = freshMac();
  write('/Aerial/a.MOV', fixtures.movie(320, 240, { rotate: 90 }));
  assert.deepEqual(fixtures.jpegSize(await decode('/Aerial/a.MOV')), { width: 240, height: 320 });
  write('/Aerial/b.mov', fixtures.movie(320, 240, { codec: 'libx265' }));
  assert.deepEqual(fixtures.jpegSize(await decode('/Aerial/b.mov')), { width: 320, height: 240 });
});

test('what cannot be decoded resolves with null, promptly', async () => {
  const { write, real } = freshMac();
  write('/text.jpg', 'just some words, not a picture');
  const heic = fixtures.heic(320, 240);
  write('/truncated.heic', heic.subarray(0, Math.floor(heic.length / 2)));
  write('/huge.heic', fixtures.withHeicSize(heic, 60000, 60000));
  const jpeg = fixtures.jpeg(64, 48);
  const huge = Buffer.from(jpeg);
  const sof = huge.indexOf(Buffer.from([0xff, 0xc0]));
  huge.writeUInt16BE(60000, sof + 5);
  huge.writeUInt16BE(60000, sof + 7);
  write('/huge.jpg', huge);
  write('/movie-named.heic', 'x');
  fs.mkdirSync(real('/dir.heic'));
  execFileSync('mkfifo', [real('/fifo.heic')]);
  for (const path of ['/missing.jpg', '/text.jpg', '/truncated.heic', '/huge.heic', '/huge.jpg', '/dir.heic', '/fifo.heic',
    '/a\u0000.jpg', 'relative.jpg']) {
    assert.equal(await decode(path), null, path);
  }
});

test('a device is refused instead of read', async () => {
  host.reset();
  host.setRoot('');
  assert.equal(await decode('/dev/zero'), null);
  assert.equal(await decode('/dev/null'), null);
});

test('two decodes at once resolve independently', async () => {
  const { write } = freshMac();
  write('/a.jpg', fixtures.jpeg(64, 48));
  write('/b.jpg', fixtures.jpeg(320, 240));
  const [a, b] = await Promise.all([decode('/a.jpg'), decode('/b.jpg')]);
  assert.deepEqual(fixtures.jpegSize(a), { width: 64, height: 48 });
  assert.deepEqual(fixtures.jpegSize(b), { width: 320, height: 240 });
  assert.notEqual(a.buffer, b.buffer);
});

test('a pending decode does not keep the process alive', () => {
  const { root } = freshMac();
  const script = `
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.setRoot(${JSON.stringify(root)});
    host.faults.set('CGImageSourceCreateWithURL', { kind: 'hold' });
    addon.decodeWallpaperStillAsync('/a.jpg').then(() => console.log('settled'));
    console.log('returned');
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 20000 });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'returned');
});

test('a Worker that ends while its decode is held leaves the main environment working', async () => {
  const { root, write } = freshMac();
  write('/a.jpg', fixtures.jpeg(64, 48));
  host.faults.set('CGImageSourceCreateWithURL', { kind: 'hold', times: 1 });
  await endWorkerWhileHeld('CGImageSourceCreateWithURL', `
    const { parentPort } = require('node:worker_threads');
    const addon = require(${JSON.stringify(addonPath)});
    addon.decodeWallpaperStillAsync('/a.jpg');
    parentPort.postMessage('started');
  `);
  host.setRoot(root);
  assert.deepEqual(fixtures.jpegSize(await decode('/a.jpg')), { width: 64, height: 48 });
});

test('a decode held past the end of the only Worker that loaded the module finishes without ending the process', () => {
  const { root, write } = freshMac();
  write('/a.jpg', fixtures.jpeg(64, 48));
  const script = `
    const { Worker } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    host.setRoot(${JSON.stringify(root)});
    host.faults.set('CGImageSourceCreateWithURL', { kind: 'hold', times: 1 });
    const worker = new Worker(\`
      require(${JSON.stringify(addonPath)}).decodeWallpaperStillAsync('/a.jpg');
      require('node:worker_threads').parentPort.postMessage('started');
    \`, { eval: true });
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    worker.once('message', async () => {
      while (host.faults.held('CGImageSourceCreateWithURL') < 1) await pause(5);
      await worker.terminate();
      host.faults.release('CGImageSourceCreateWithURL');
      await pause(500);  // the released decode runs on to its end
      console.log('alive');
    });
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 20000 });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'alive');
});
