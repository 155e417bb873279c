'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { host, framepump, sleep, waitFor, freshWorld, recordingStream, captureFrames } = require('./helpers.js');

test('a window that disappears pauses the stream once; its return resumes it once', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ id: 77, pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const { stream, of } = recordingStream({ windowId: w, frameRate: 60 });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  host.windows.remove(w);
  await waitFor(() => of('status').length >= 1);
  await sleep(100);  // many failing ticks, still one "paused"
  assert.deepEqual(of('status').map((s) => s.word), ['paused']);
  const frames = of('frame').length;
  host.windows.add({ id: 77, pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  await waitFor(() => of('status').length >= 2 && of('frame').length > frames);
  await sleep(100);  // time for another status, which must not come
  stream.stop();
  assert.deepEqual(of('status').map((s) => s.word), ['paused', 'resumed']);
  assert.equal(of('error').length, 0, 'a missing image is not an error');
});

test('a window not found at start: options size as given, grabs fail, one "paused"', async () => {
  freshWorld({ scale: 1 });
  const { stream, of } = recordingStream({ windowId: 4242, width: 333, height: 221 });
  stream.start();
  await waitFor(() => of('status').length >= 1);
  await sleep(100);
  stream.stop();
  assert.deepEqual(of('status').map((s) => s.word), ['paused']);
  assert.equal(of('frame').length, 0);
  // It appears later, larger than 332 x 220: scaled into that even fallback size.
});

test('a window that appears after a blind start adopts its image size as native size', async () => {
  freshWorld({ scale: 1 });
  const { stream, of } = recordingStream({ windowId: 91, width: 333, height: 221 });
  stream.start();
  await waitFor(() => of('status').length >= 1);
  host.windows.add({ id: 91, pid: 1, owner: 'A', bounds: [0, 0, 100, 50] });
  await waitFor(() => of('frame').length >= 1);
  stream.stop();
  const frame = of('frame')[0];
  assert.deepEqual([frame.width, frame.height, frame.nativeWidth, frame.nativeHeight], [100, 50, 100, 50]);
});

test('without the screen-recording permission a window capture raises 6003 every tick and no frames', async () => {
  freshWorld({ scale: 1, screenRecording: false });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const { stream, of } = recordingStream({ windowId: w, frameRate: 60 });
  stream.start();
  await waitFor(() => of('error').length >= 3);
  stream.stop();
  const error = of('error')[0].error;
  assert.ok(error instanceof Error);
  assert.equal(error.message, 'Screen recording permissions required for window capture');
  assert.equal(error.code, 6003);
  assert.equal(of('frame').length, 0);
  assert.equal(of('status').length, 0);
});

test('losing the permission after the window was measured raises 6001 at resize checks', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  host.permissions.set({ screenRecording: false });
  await waitFor(() => of('error').some((e) => e.error.code === 6001));
  stream.stop();
  assert.equal(of('error').find((e) => e.error.code === 6001).error.message,
               'Screen recording permissions required for window resize detection');
});

// Each framework failure mapped to its code and message.
const faultCases = [
  { fault: 'CGWindowListCreateImage', window: true, code: 4001, message: 'Error capturing window: boom' },
  { fault: 'CGDisplayCreateImage', window: false, code: 4002, message: 'Error capturing display: boom' },
  { fault: 'CGWindowListCopyWindowInfo', window: false, excludePid: 5, code: 4002, message: 'Error capturing display: boom' },
  { fault: 'CGColorSpaceCreateWithName', window: true, code: 5001, message: 'Error creating color space: boom' },
  { fault: 'CGBitmapContextCreate', window: true, code: 5002, message: 'Error creating bitmap context: boom' },
  { fault: 'CGBitmapContextCreate', kind: 'null', window: true, code: 5004, message: 'Failed to create bitmap context' },
  { fault: 'CGContextDrawImage', window: true, code: 2001, message: 'Error drawing image: boom' },
  { fault: 'CGImageGetWidth', window: true, code: 3001, message: 'Critical error in captureFrame: boom' },
];

for (const c of faultCases) {
  test(`${c.fault} (${c.kind || 'raise'}) reaches onError as ${c.code}`, async () => {
    freshWorld({ scale: 1 });
    const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
    const options = c.window ? { windowId: w } : { showCursor: false, excludePid: c.excludePid || 0 };
    const { stream, of } = recordingStream(options);
    host.faults.set(c.fault, { kind: c.kind || 'raise', name: 'NSGenericException', reason: 'boom', times: 1 });
    stream.start();
    await waitFor(() => of('error').length >= 1 && of('frame').length >= 1);
    stream.stop();
    const error = of('error')[0].error;
    assert.equal(error.code, c.code);
    assert.equal(error.message, c.message);
    assert.equal(typeof error.code, 'number');
  });
}

test('a window-list fault during a resize check raises 6002', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  host.faults.set('CGWindowListCopyWindowInfo', { kind: 'raise', reason: 'gone', times: 1 });
  await waitFor(() => of('error').length >= 1);
  stream.stop();
  assert.equal(of('error')[0].error.code, 6002);
  assert.equal(of('error')[0].error.message, 'Error checking window resize: gone');
});

test('the global shutdown flag silences onError and onStatus, not frames, onStart or onStop', async () => {
  freshWorld({ scale: 1, screenRecording: false });
  const w = host.windows.add({ id: 12, pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  framepump.setGlobalShutdownFlag('yes');  // not a boolean: ignored
  const denied = recordingStream({ windowId: w });
  framepump.setGlobalShutdownFlag(true);
  const grabs = host.faults.count('CGPreflightScreenCaptureAccess');
  denied.stream.start();
  // Ticks without the permission, each of which would raise 6003 without the flag.
  await waitFor(() => host.faults.count('CGPreflightScreenCaptureAccess') >= grabs + 3);
  denied.stream.stop();
  await waitFor(() => denied.of('start').length === 1 && denied.of('stop').length === 1);
  assert.equal(denied.of('error').length, 0);

  host.permissions.set({ screenRecording: true });
  const paused = recordingStream({ windowId: w });
  paused.stream.start();
  await waitFor(() => paused.of('frame').length >= 1);
  host.windows.remove(w);
  const failing = host.faults.count('CGWindowListCreateImage');
  await waitFor(() => host.faults.count('CGWindowListCreateImage') >= failing + 2);  // grabs that yield nothing
  framepump.setGlobalShutdownFlag(false);
  host.windows.add({ id: 12, pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const frames = paused.of('frame').length;
  await waitFor(() => paused.of('frame').length > frames);
  paused.stream.stop();
  // The failure under the flag left no paused state, so no "resumed" follows either.
  assert.equal(paused.of('status').length, 0);
});

test('setGlobalShutdownFlag returns undefined and ignores non-booleans', () => {
  assert.equal(framepump.setGlobalShutdownFlag(), undefined);
  assert.equal(framepump.setGlobalShutdownFlag(1), undefined);
  assert.equal(framepump.setGlobalShutdownFlag(false), undefined);
});

test('a stream without onFrame takes frames and drops them without errors', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  const errors = [];
  const stream = new framepump.CoreGraphicsStream({ windowId: w, onError: (e) => errors.push(e) });
  const before = framepump.getBufferPoolStats();
  const taken = (stats) => stats.totalReused + stats.totalAllocated;
  stream.start();
  await waitFor(() => taken(framepump.getBufferPoolStats()) >= taken(before) + 3);
  stream.stop();
  assert.equal(errors.length, 0);
});

test('memory that cannot be had for the bitmap raises 5003, and for the frame copy 7003', async () => {
  freshWorld({ scale: 1 });
  // A size no other test of this file uses, so the pool has no idle bitmap of its class.
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 1234, 777] });
  const kept = [];  // frames JavaScript holds on to: their copies cannot be recycled
  const { stream, of, log } = recordingStream({ windowId: w });
  host.faults.set('malloc_zone_malloc', { kind: 'null' });
  stream.start();
  await waitFor(() => of('error').length >= 1);
  assert.deepEqual([of('error')[0].error.code, of('error')[0].error.message], [5003, 'Failed to get buffer from pool']);
  assert.equal(of('frame').length, 0);
  host.faults.clear('malloc_zone_malloc');
  await waitFor(() => of('frame').length >= 1);
  // The pool now reuses its bitmap; the copies of the frames held here are not given back.
  kept.push(...of('frame').map((f) => f.buffer));
  log.length = 0;
  host.faults.set('malloc_zone_malloc', { kind: 'null' });
  await waitFor(() => of('error').length >= 1);
  stream.stop();
  host.faults.clear('malloc_zone_malloc');
  const error = of('error').find((e) => e.error.code !== 5003).error;
  assert.deepEqual([error.code, error.message], [7003, 'Failed to allocate buffer copy for frame callback']);
  assert.ok(kept.length >= 1);
});

test('a capture queue that cannot be made: start captures nothing and nothing breaks', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300] });
  host.faults.set('dispatch_queue_create', { kind: 'null', times: 1 });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start();
  stream.stop();
  await sleep(50);
  assert.deepEqual([of('start').length, of('frame').length, of('stop').length], [0, 0, 0]);
  const working = await captureFrames({ windowId: w }, 1);
  assert.equal(working.of('frame').length >= 1, true, 'a later stream captures');
});

test('an event that cannot be made leaves the cursor out; a mouse location that raises is skipped', async () => {
  freshWorld({ scale: 1 });
  host.mouse.set(200, 200);
  host.faults.set('CGEventCreate', { kind: 'null' });
  host.faults.set('NSEvent.mouseLocation', { kind: 'raise', reason: 'boom' });
  const { stream, of } = recordingStream({ showCursor: true, frameRate: 60 });
  stream.start();
  await waitFor(() => of('frame').length >= 2 && host.faults.count('NSEvent.mouseLocation') >= 2);
  stream.stop();
  host.faults.clear('CGEventCreate');
  host.faults.clear('NSEvent.mouseLocation');
  assert.ok(host.faults.count('CGEventCreate') >= 1, 'the cursor drawing asked for an event');
  assert.equal(of('error').length, 0);
});
