'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { host, glassline, sleep, waitFor, freshWorld, addWindow, recordingStream, runChild } = require('./helpers.js');

// The coordinate pattern's byte of a plane (0 luma, 1 chroma) at byte x of row y.
const patternByte = (plane, x, y) => (plane === 0 ? (x + 3 * y) % 251 : (x + 7 * y) % 241);

test('content rect (3, 5, 641, 481) at scale 1 gives 640 x 480 from column 3 row 5, chroma from row 2 byte 2', async () => {
  freshWorld();
  host.screenCapture.setCoordinatePattern(true);
  host.screenCapture.setFrameInfo({ contentRect: [3, 5, 641, 481], scaleFactor: 1 });
  const s = recordingStream({ windowId: addWindow([0, 0, 700, 500]) });
  await waitFor(() => s.of('frame').length >= 1);
  s.stream.stop();
  const frame = s.of('frame')[0];
  assert.deepStrictEqual([frame.width, frame.height, frame.stride], [640, 480, 640]);
  const { bytes } = frame;
  for (const row of [0, 1, 479])
    for (const column of [0, 1, 639])
      assert.strictEqual(bytes[row * 640 + column], patternByte(0, 3 + column, 5 + row), `Y ${column},${row}`);
  const chroma = 640 * 480;
  for (const row of [0, 1, 239])
    for (const byte of [0, 1, 638, 639])
      assert.strictEqual(bytes[chroma + row * 640 + byte], patternByte(1, 2 + byte, 2 + row), `CbCr ${byte},${row}`);
  await waitFor(() => s.of('stop').length === 1);
});

test('scale factor 2 and content rect (0, 0, 800, 600) give 1600 x 1200 in a 44 x 64 KiB Buffer', async () => {
  freshWorld();
  host.screenCapture.setFrameInfo({ contentRect: [0, 0, 800, 600], scaleFactor: 2 });
  const s = recordingStream({ windowId: addWindow([0, 0, 1600, 1200]) }, { keepBuffers: true });
  await waitFor(() => s.of('frame').length >= 1);
  s.stream.stop();
  const frame = s.of('frame')[0];
  assert.deepStrictEqual([frame.width, frame.height, frame.stride], [1600, 1200, 1600]);
  assert.strictEqual(frame.buffer.length, 44 * 65536);
  await waitFor(() => s.of('stop').length === 1);
});

test('the window content arrives as video-range NV12', async () => {
  freshWorld();
  const windowId = addWindow([0, 0, 64, 32], { color: [255, 255, 255] });
  const s = recordingStream({ windowId });
  await waitFor(() => s.of('frame').length >= 1);
  s.stream.stop();
  const { bytes } = s.of('frame')[0];
  // Top-left quadrant: white (the other quadrants flip one channel's top bit).
  assert.ok(Math.abs(bytes[5 * 64 + 5] - 235) <= 2, `luma ${bytes[5 * 64 + 5]}`);
  assert.ok(Math.abs(bytes[64 * 32 + 2] - 128) <= 2, `Cb ${bytes[64 * 32 + 2]}`);
  await waitFor(() => s.of('stop').length === 1);
});

test('the Buffer is reused for smaller frames and replaced for larger ones', async () => {
  freshWorld();
  host.screenCapture.setFrameInfo({ contentRect: [0, 0, 640, 480], scaleFactor: 1 });
  const s = recordingStream({ windowId: addWindow([0, 0, 1280, 960]) }, { keepBuffers: true });
  await waitFor(() => s.of('frame').length >= 3);
  const first = s.of('frame')[0].buffer;
  assert.ok(s.of('frame').every((f) => f.buffer === first), 'one Buffer for frames of one size');

  host.screenCapture.setFrameInfo({ contentRect: [0, 0, 320, 240], scaleFactor: 1 });
  await waitFor(() => s.of('frame').at(-1).width === 320);
  assert.strictEqual(s.of('frame').at(-1).buffer, first);
  const kept = Buffer.from(first);

  host.screenCapture.setFrameInfo({});
  await waitFor(() => s.of('frame').at(-1).width === 1280);
  const larger = s.of('frame').at(-1).buffer;
  assert.notStrictEqual(larger, first);
  assert.strictEqual(larger.length, Math.ceil((1280 * 960 * 1.5) / 65536) * 65536);
  await waitFor(() => s.of('frame').filter((f) => f.width === 1280).length >= 2);
  assert.deepStrictEqual(first, kept, 'a Buffer kept from before no longer changes');
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
});

test('frames that fail a check end the session with -1 and their reason', async () => {
  const cases = [
    { setup: () => host.screenCapture.setFrameInfo({ contentRect: null }), message: 'Invalid content rect' },
    { setup: () => host.screenCapture.setFrameInfo({ contentRect: 'invalid' }), message: 'Invalid content rect' },
    { setup: () => host.faults.set('CMSampleBufferGetImageBuffer', { kind: 'null' }), message: 'No image buffer' },
    { setup: () => host.faults.set('CVPixelBufferLockBaseAddress', { kind: 'status', status: -6660 }),
      message: 'LockBaseAddress failed' },
  ];
  for (const { setup, message } of cases) {
    freshWorld();
    setup();
    const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
    await waitFor(() => s.of('stop').length === 1);
    assert.strictEqual(s.of('stop')[0].error.message, message);
    assert.strictEqual(s.of('stop')[0].error.code, -1);
    assert.strictEqual(s.of('frame').length, 0);
    s.stream.stop();
  }
});

test('a content rect that does not fit the image buffer drops the frame, not the session', async () => {
  freshWorld();
  host.screenCapture.setFrameInfo({ contentRect: [3, 5, 400, 300], scaleFactor: 1 });
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => s.of('start').length === 1);
  await waitFor(() => host.screenCapture.streams()[0].framesDelivered >= 3);
  assert.strictEqual(s.of('frame').length, 0);
  assert.strictEqual(s.of('stop').length, 0);
  host.screenCapture.setFrameInfo({ contentRect: [0, 0, 1e12, 1e12], scaleFactor: 1e30 });
  const delivered = host.screenCapture.streams()[0].framesDelivered;
  await waitFor(() => host.screenCapture.streams()[0].framesDelivered >= delivered + 3);
  host.screenCapture.setFrameInfo({});
  await waitFor(() => s.of('frame').length >= 1);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error, null);
});

test('frames whose status is not complete, or without attachments, are dropped silently', async () => {
  for (const info of [{ status: 1 }, { attachments: false }]) {
    freshWorld();
    host.screenCapture.setFrameInfo(info);
    const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
    await waitFor(() => s.of('start').length === 1);
    await waitFor(() => host.screenCapture.streams()[0].framesDelivered >= 3);
    assert.strictEqual(s.of('frame').length, 0);
    s.stream.stop();
    await waitFor(() => s.of('stop').length === 1);
    assert.strictEqual(s.of('stop')[0].error, null);
  }
});

test('with the shutdown flag set frames are dropped; once cleared they arrive again', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => s.of('frame').length >= 1);
  glassline.setGlobalShutdownFlag(true);
  await sleep(50);
  const silenced = s.of('frame').length;
  await waitFor(() => host.screenCapture.streams()[0].framesDelivered >= 10);
  assert.ok(s.of('frame').length <= silenced + 1);
  glassline.setGlobalShutdownFlag(false);
  await waitFor(() => s.of('frame').length >= silenced + 2);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
});

test('a throwing onStart or onFrame ends the session with -1 and prints the exception', () => {
  for (const callback of ['onStart', 'onFrame']) {
    const child = runChild(`
      const host = require(HOST); const glassline = require(GLASSLINE);
      host.reset(); host.displays.add({ width: 1920, height: 1080 });
      host.permissions.set({ screenRecording: true });
      const windowId = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 320, 240] });
      const s = new glassline.GlassLine({ windowId, width: 0, height: 0, frameRate: 60,
        onStart: () => { if (${JSON.stringify(callback)} === 'onStart') throw new Error('boom'); },
        onFrame: () => { if (${JSON.stringify(callback)} === 'onFrame') throw new Error('boom'); },
        onStop: (e) => { console.log('STOP ' + e.code + ' ' + e.message); s.stop(); } });
    `);
    assert.strictEqual(child.status, 0, child.stderr);
    assert.match(child.stdout, new RegExp(`glassline JS exception in ${callback}: boom\\nError: boom\\n`));
    assert.match(child.stdout, /STOP -1 boom/);
  }
});
