'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { host, framepump, sleep, waitFor, freshWorld, recordingStream, captureFrames, pixelAt, quadrantCentres, windowQuadrants } = require('./helpers.js');

test('exports exactly the module interface', () => {
  assert.deepEqual(Object.keys(framepump), [
    'CoreGraphicsStream', 'isSupported', 'hasScreenRecordingPermission', 'requestScreenRecordingAccess',
    'setGlobalShutdownFlag', 'getBufferPoolStats', 'focusWindow', 'captureTargetExists', 'isWindowOnActiveSpace',
    'subscribeToSpaceChanges', 'startAppSwitchingPrevention', 'stopAppSwitchingPrevention',
  ]);
  assert.equal(framepump.isSupported, true);
  // The module functions are made without a function name.
  for (const [key, value] of Object.entries(framepump))
    if (key !== 'CoreGraphicsStream' && typeof value === 'function') assert.equal(value.name, '', key);
  const proto = framepump.CoreGraphicsStream.prototype;
  for (const method of ['start', 'stop', 'setFrameRate', 'setPixelFormat', 'setDimensions', 'getBufferPoolStats'])
    assert.equal(typeof proto[method], 'function', method);
});

test('start and stop call onStart, frames, then onStop once, with no arguments', async () => {
  freshWorld();
  const w = host.windows.add({ pid: 42, owner: 'Notes', bounds: [100, 100, 800, 600] });
  const { stream, log, of } = recordingStream({ windowId: w });
  stream.start();
  stream.start();  // a second start changes nothing
  await waitFor(() => of('frame').length >= 2);
  stream.stop();
  stream.stop();  // not capturing: no second onStop
  await waitFor(() => of('stop').length >= 1);
  await sleep(50);  // time for a second onStop, which must not come
  assert.equal(log[0].type, 'start');
  assert.equal(of('start').length, 1);
  assert.equal(of('stop').length, 1);
  assert.deepEqual(of('stop')[0].args, []);
  const count = of('frame').length;
  await sleep(100);
  assert.equal(of('frame').length, count, 'no frames after stop');
});

test('start can be called again after stop', async () => {
  freshWorld();
  const w = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 400, 300] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  stream.stop();
  stream.start();
  await waitFor(() => of('start').length === 2 && of('frame').length >= 3);
  stream.stop();
  await waitFor(() => of('stop').length === 2);
});

const windowSizes = [
  // [points, display scale, options, expected frame size, expected native size]
  { bounds: [100, 100, 800, 600], scale: 2, frame: [960, 720], native: [800, 600] },
  { bounds: [0, 0, 1440, 900], scale: 2, frame: [1152, 720], native: [1440, 900] },
  { bounds: [0, 0, 101, 51], scale: 2, frame: [202, 102], native: [101, 51] },
  { bounds: [50, 50, 800, 600], scale: 1, frame: [800, 600], native: [800, 600] },
  // The size rule asks for 202 x 102; the scale-1 image is smaller and its odd size is taken.
  { bounds: [0, 0, 101, 51], scale: 1, frame: [101, 51], native: [101, 51] },
  // Fractional bounds are rounded half away from zero.
  { bounds: [0, 0, 1440.5, 899.5], scale: 2, frame: [1152, 720], native: [1441, 900] },
];

for (const c of windowSizes) {
  test(`window of ${c.bounds[2]}x${c.bounds[3]} points at scale ${c.scale} gives ${c.frame.join('x')} frames`, async () => {
    freshWorld({ scale: c.scale });
    const w = host.windows.add({ pid: 42, owner: 'Notes', bounds: c.bounds });
    const { of } = await captureFrames({ windowId: w }, 3);
    const frame = of('frame').at(-1);
    assert.deepEqual([frame.width, frame.height], c.frame);
    assert.equal(frame.stride, frame.width * 4);
    assert.equal(frame.buffer.length, frame.width * frame.height * 4);
    assert.deepEqual([frame.nativeWidth, frame.nativeHeight], c.native);
    // The picture keeps its orientation whatever the scaling: quadrants in place, X byte opaque.
    assert.deepEqual(quadrantCentres(frame), windowQuadrants(w));
  });
}

// Runs `script` in a child with diagnostic lines on (they are switched once per process) and
// returns the lines; `stopWhenTaken(stream)` stops a stream once it has taken a frame.
function diagnosticLines(script) {
  const { spawnSync } = require('node:child_process');
  const helpers = JSON.stringify(require.resolve('./helpers.js'));
  const source = `
    const h = require(${helpers});
    h.freshWorld({ scale: 1 });
    const taken = () => { const s = h.framepump.getBufferPoolStats(); return s.totalAllocated + s.totalReused; };
    function stopWhenTaken(stream) {
      const before = taken();
      const timer = setInterval(() => { if (taken() > before) { clearInterval(timer); stream.stop(); } }, 5);
    }
    ${script}`;
  const run = spawnSync(process.execPath, ['-e', source], { env: { ...process.env, COREGRAPHICS_DEBUG: '1' }, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.status, 0, run.stderr);
  return run.stderr.split('\n');
}

test('a stream made without options captures the main display at 1280x720, 30 a second, and calls nothing', () => {
  const lines = diagnosticLines('const s = new h.framepump.CoreGraphicsStream(); s.start(); stopWhenTaken(s);');
  assert.ok(lines.includes('CoreGraphics: Options: width=1280, height=720, frame_rate=30, pixel_format=0, window_id=0, show_cursor=1'));
  assert.ok(lines.includes('CoreGraphics: frameInterval=33333333 ns'));
  assert.ok(lines.includes('CoreGraphics: Requesting buffer of size 3686400 bytes (capture: 1280x720)'));
  assert.ok(!lines.some((line) => line.includes('Sending frame to JS')), 'no callback, nothing sent');
});

test('start(640, 480, 15) sets 15 frames a second; start(640, 480) reads nothing', () => {
  const lines = diagnosticLines(`
    const s = new h.framepump.CoreGraphicsStream({ showCursor: false });
    s.start(640, 480);
    s.stop();
    s.start(640, 480, 15);
    stopWhenTaken(s);`);
  assert.deepEqual(lines.filter((line) => line.startsWith('CoreGraphics: Parameters')),
    ['CoreGraphics: Parameters - width=640, height=480, frameRate=15']);
  assert.deepEqual(lines.filter((line) => line.startsWith('CoreGraphics: frameInterval')),
    ['CoreGraphics: frameInterval=33333333 ns', 'CoreGraphics: frameInterval=66666666 ns']);
  // The size stays the options' 1280 x 720.
  assert.ok(lines.includes('CoreGraphics: Requesting buffer of size 3686400 bytes (capture: 1280x720)'));
});

test('display capture without ids stretches the main display to the options size', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 7, owner: 'Left', bounds: [0, 0, 960, 1080] });
  const { of } = await captureFrames({ width: 1280, height: 720, showCursor: false });
  const frame = of('frame').at(-1);
  assert.deepEqual([frame.width, frame.height, frame.nativeWidth, frame.nativeHeight], [1280, 720, 1280, 720]);
  assert.deepEqual(pixelAt(frame, 100, 100), host.windows.quadrantColor(w, 0));
  assert.deepEqual(pixelAt(frame, 1000, 600), [0, 0, 0], 'no window: black');
});

test('display capture by id follows the display shape and scales its pixels down', async () => {
  freshWorld({ scale: 2 });
  const tall = host.displays.add({ x: 1920, y: 0, width: 1000, height: 2000, scale: 2 });
  const w = host.windows.add({ pid: 7, owner: 'Tall', bounds: [1920, 0, 1000, 2000] });
  const { of } = await captureFrames({ displayId: tall, showCursor: false });
  const frame = of('frame').at(-1);
  // Fitted into the default 1280 x 720: 360 x 720, the display's 1:2 shape.
  assert.deepEqual([frame.width, frame.height], [360, 720]);
  assert.deepEqual([frame.nativeWidth, frame.nativeHeight], [1000, 2000]);
  assert.deepEqual(quadrantCentres(frame), windowQuadrants(w));
});

test('excludePid leaves that process out and shows what lies behind', async () => {
  freshWorld({ scale: 1 });
  const back = host.windows.add({ pid: 8, owner: 'Back', bounds: [0, 0, 1920, 1080] });
  host.windows.add({ pid: 7, owner: 'Host', bounds: [0, 0, 1920, 1080] });
  const options = { width: 1920, height: 1080, showCursor: false };
  const plain = (await captureFrames(options)).of('frame').at(-1);
  const excluded = (await captureFrames({ ...options, excludePid: 7 })).of('frame').at(-1);
  const other = (await captureFrames({ ...options, excludePid: 99 })).of('frame').at(-1);
  assert.notDeepEqual(pixelAt(plain, 10, 10), host.windows.quadrantColor(back, 0));
  assert.deepEqual(pixelAt(excluded, 10, 10), host.windows.quadrantColor(back, 0));
  assert.deepEqual(other.buffer, plain.buffer, 'a process without windows changes nothing');
});

test('the cursor is drawn into display frames: the fallback arrow, then the system cursor', async () => {
  freshWorld({ scale: 1 });
  host.mouse.set(960, 540);
  const { stream, of } = recordingStream({ width: 1920, height: 1080 });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  // The arrow's tip is at the pointer; a point inside it is white.
  assert.deepEqual(pixelAt(of('frame').at(-1), 962, 548), [255, 255, 255]);
  host.cursor.set({ width: 8, height: 8, hotSpot: [0, 0], color: [255, 0, 0, 255] });
  host.mouse.set(100, 100);  // the sampling timer takes the cursor when the mouse moves
  const red = (f) => JSON.stringify(pixelAt(f, 103, 103)) === JSON.stringify([255, 0, 0]);
  await waitFor(() => red(of('frame').at(-1)));
  stream.stop();
  const frame = of('frame').at(-1);
  assert.deepEqual(pixelAt(frame, 103, 103), [255, 0, 0]);
  assert.deepEqual(pixelAt(frame, 110, 110), [0, 0, 0]);
});

test('constructor option errors', () => {
  freshWorld();
  assert.throws(() => new framepump.CoreGraphicsStream({ width: 'wide' }));
  assert.throws(() => new framepump.CoreGraphicsStream({ showCursor: 1 }));
  assert.throws(() => new framepump.CoreGraphicsStream({ onFrame: undefined }));
  assert.throws(() => framepump.CoreGraphicsStream({}), TypeError, 'called without new');
  assert.doesNotThrow(() => new framepump.CoreGraphicsStream({ excludePid: 'me', showCursor: false }));
  assert.doesNotThrow(() => new framepump.CoreGraphicsStream(42));
});

test('method argument errors', () => {
  freshWorld();
  const stream = new framepump.CoreGraphicsStream({ showCursor: false });
  const cases = [
    [() => stream.setFrameRate('30'), 'Expected frame rate number'],
    [() => stream.setFrameRate(), 'Expected frame rate number'],
    [() => stream.setPixelFormat('1'), 'Expected pixel format number'],
    [() => stream.setPixelFormat(2), 'Invalid pixel format. Only 0 (RGBA) and 1 (BGRA) are supported'],
    [() => stream.setPixelFormat(-1), 'Invalid pixel format. Only 0 (RGBA) and 1 (BGRA) are supported'],
    [() => stream.setDimensions(10), 'Expected width and height numbers'],
    [() => stream.setDimensions(10, '10'), 'Expected width and height numbers'],
    [() => stream.setDimensions(0, 10), 'Width and height must be positive'],
  ];
  for (const [call, message] of cases) assert.throws(call, { name: 'TypeError', message });
  assert.equal(stream.setFrameRate(0), undefined);
  assert.equal(stream.setPixelFormat(1), undefined);
  assert.equal(stream.setDimensions(640, 480), undefined);
});

test('setPixelFormat(1) keeps frames in R, G, B, X order', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 400, 300], color: [200, 10, 60] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.setPixelFormat(1);
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  stream.stop();
  assert.deepEqual(pixelAt(of('frame')[0], 10, 10), [200, 10, 60]);
  assert.equal(of('frame')[0].buffer[3], 255);
});

test('start(w, h, rate) applies only the rate; setDimensions bounds the next start', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 1600, 1200] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start(640, 480, 15);
  await waitFor(() => of('frame').length >= 1);
  stream.stop();
  assert.deepEqual([of('frame')[0].width, of('frame')[0].height], [960, 720]);
  stream.setDimensions(800, 800);
  stream.start();
  await waitFor(() => of('start').length === 2 && of('frame').at(-1).width === 800);
  stream.stop();
  assert.deepEqual([of('frame').at(-1).width, of('frame').at(-1).height], [800, 600]);
});

test('a frame rate of 0 takes the start frames and then no more', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 200, 100] });
  const { stream, of } = recordingStream({ windowId: w, frameRate: 0 });
  stream.start();
  await waitFor(() => of('frame').length >= 2);
  await sleep(200);  // time for a third, which must not come
  stream.stop();
  assert.equal(of('frame').length, 2);
});

test('a window that grows by 5 points keeps its size; by 6 points it changes within a second', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 1500, 700] });
  const { stream, of } = recordingStream({ windowId: w });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  assert.deepEqual([of('frame')[0].width, of('frame')[0].height], [1280, 596]);
  host.windows.update(w, { bounds: [0, 0, 1505, 700] });
  // A resize check reads the window list; the frames after it keep the size.
  const listReads = host.faults.count('CGWindowListCopyWindowInfo');
  await waitFor(() => host.faults.count('CGWindowListCopyWindowInfo') > listReads);
  const framesAfterCheck = of('frame').length;
  await waitFor(() => of('frame').length > framesAfterCheck);
  assert.equal(of('frame').at(-1).nativeWidth, 1500);
  host.windows.update(w, { bounds: [0, 0, 1506, 700] });
  await waitFor(() => of('frame').at(-1).nativeWidth === 1506);
  stream.stop();
});

test('the buffer pool statistics: both forms, the method sets bufferPoolStats', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 640, 480] });
  const before = framepump.getBufferPoolStats();
  assert.deepEqual(Object.keys(before), ['activePools', 'totalAllocated', 'totalPooled', 'totalReused']);
  const { stream } = await captureFrames({ windowId: w, width: 640, height: 480 }, 5);
  const after = framepump.getBufferPoolStats();
  assert.ok(after.totalReused >= before.totalReused + 3, 'a steady size reuses its buffer');
  assert.ok(after.totalPooled >= 1);
  assert.equal(stream.getBufferPoolStats(), undefined);
  assert.deepEqual(Object.keys(stream.bufferPoolStats), ['activePools', 'totalAllocated', 'totalPooled', 'totalReused']);
});

test('loading the addon again after the require cache was cleared neither aborts nor breaks it', () => {
  const { spawnSync } = require('node:child_process');
  const addon = require.resolve(require('node:path').join(require('../../../scripts/testing/out-dir.js').outDir(), 'framepump.node'));
  const script = `
    const first = require(${JSON.stringify(addon)});
    delete require.cache[${JSON.stringify(addon)}];
    const second = require(${JSON.stringify(addon)});
    if (first === second) throw new Error('not loaded again');
    console.log(second.isSupported, typeof new second.CoreGraphicsStream({ showCursor: false }).start);
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'true function');
});

test('while JavaScript is stalled, at most a few frames wait for it; the rest are dropped', async () => {
  freshWorld({ scale: 1 });
  const w = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 640, 360] });
  const { stream, of } = recordingStream({ windowId: w, frameRate: 120 });
  stream.start();
  await waitFor(() => of('frame').length >= 1);
  const before = of('frame').length;
  const taken = () => { const s = framepump.getBufferPoolStats(); return s.totalAllocated + s.totalReused; };
  const grabsBefore = taken();
  const stallUntil = Date.now() + 500;
  while (Date.now() < stallUntil || taken() < grabsBefore + 20);  // the capture queue goes on meanwhile
  stream.stop();
  await waitFor(() => of('stop').length === 1);
  await sleep(100);  // anything still queued arrives
  const delivered = of('frame').length - before;
  assert.ok(delivered <= 4 + 1, `${delivered} frames were queued during the stall`);
  assert.equal(of('error').length, 0, 'a dropped frame is not an error');
});
