'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { host, framepump, sleep, waitFor, freshWorld, recordingStream } = require('./helpers.js');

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
  await waitFor(() => of('status').length >= 2);
  await sleep(100);
  stream.stop();
  assert.deepEqual(of('status').map((s) => s.word), ['paused', 'resumed']);
  assert.ok(of('frame').length > frames);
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
  denied.stream.start();
  await sleep(150);
  denied.stream.stop();
  await sleep(20);
  assert.equal(denied.of('error').length, 0);
  assert.equal(denied.of('start').length, 1);
  assert.equal(denied.of('stop').length, 1);

  host.permissions.set({ screenRecording: true });
  const paused = recordingStream({ windowId: w });
  paused.stream.start();
  await waitFor(() => paused.of('frame').length >= 1);
  host.windows.remove(w);
  await sleep(100);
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
  stream.start();
  await sleep(150);
  stream.stop();
  const after = framepump.getBufferPoolStats();
  assert.ok(after.totalReused + after.totalAllocated > before.totalReused + before.totalAllocated);
  assert.equal(errors.length, 0);
});
