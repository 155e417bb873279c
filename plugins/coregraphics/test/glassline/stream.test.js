'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { host, glassline, sleep, waitFor, freshWorld, addWindow, recordingStream } = require('./helpers.js');

test('exports the stream class, the flag function and isSupported', () => {
  assert.strictEqual(typeof glassline.GlassLine, 'function');
  assert.strictEqual(glassline.GlassLine.name, 'Stream');
  assert.strictEqual(glassline.isSupported, true);
  assert.strictEqual(typeof glassline.setGlobalShutdownFlag, 'function');
});

test('setGlobalShutdownFlag takes only booleans', () => {
  freshWorld();
  assert.throws(() => glassline.setGlobalShutdownFlag(1), { name: 'TypeError', message: 'Boolean expected for shutdown flag' });
  assert.throws(() => glassline.setGlobalShutdownFlag(), { name: 'TypeError', message: 'Boolean expected for shutdown flag' });
  assert.strictEqual(glassline.setGlobalShutdownFlag(false), undefined);
});

test('"Missing options object" sets the shutdown flag until it is cleared', async () => {
  freshWorld();
  for (const args of [[], [5]])
    assert.throws(() => new glassline.GlassLine(...args), { name: 'TypeError', message: 'Missing options object' });
  // The thrown construction's native object was destroyed, which silences every stream.
  const silenced = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => host.faults.count('SCStream.startCapture') >= 1);
  await sleep(200);
  assert.deepStrictEqual(silenced.log, []);
  silenced.stream.stop();

  glassline.setGlobalShutdownFlag(false);
  const heard = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => heard.of('frame').length >= 1);
  assert.strictEqual(heard.of('start').length, 1);
  heard.stream.stop();
  await waitFor(() => heard.of('stop').length === 1);
});

test('options of the wrong type make the construction throw and the started session stay silent', async () => {
  freshWorld();
  const log = [];
  const windowId = addWindow([0, 0, 400, 300]);
  const record = (type) => (...args) => log.push({ type, args });
  assert.throws(() => new glassline.GlassLine({ windowId, height: 100, frameRate: 30, onStart: record('start'),
    onStop: record('stop'), onFrame: record('frame') }), Error);  // no width
  assert.throws(() => new glassline.GlassLine({ windowId, width: 100, height: 100, frameRate: '30',
    onStart: record('start'), onStop: record('stop'), onFrame: record('frame') }), Error);
  await sleep(200);
  assert.deepStrictEqual(log, []);
});

test('sessions that find nothing to capture report their codes through onStop', async () => {
  const cases = [
    { options: {}, code: -4, message: 'no windowId or displayId given' },
    { options: { windowId: '7' }, code: -4, message: 'no windowId or displayId given' },
    { options: { windowId: 777 }, code: -2, message: 'windowId not found' },
    { options: { displayId: 999 }, code: -3, message: 'displayId not found' },
  ];
  for (const { options, code, message } of cases) {
    freshWorld();
    const s = recordingStream(options);
    await waitFor(() => s.of('stop').length === 1);
    const { error } = s.of('stop')[0];
    assert.ok(error instanceof Error);
    assert.strictEqual(error.message, message);
    assert.strictEqual(error.code, code);
    assert.strictEqual(s.of('start').length, 0);
  }
});

test('a 3000 x 2000 window in 1920 x 1080 limits streams 1620 x 1080 frames', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 3000, 2000]), width: 1920, height: 1080 }, { keepBuffers: true });
  await waitFor(() => s.of('frame').length >= 1);
  const frame = s.of('frame')[0];
  assert.deepStrictEqual([frame.width, frame.height, frame.stride, frame.nativeWidth, frame.nativeHeight],
    [1620, 1080, 1620, 3000, 2000]);
  assert.strictEqual(frame.buffer.length % 65536, 0);
  assert.ok(frame.buffer.length >= 1620 * 1080 * 1.5);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error, null);
});

test('a display is captured at its size scaled into the limits, without the excluded application', async () => {
  const display = freshWorld();
  host.displays.update(display, { width: 2560, height: 1440 });
  addWindow([0, 0, 800, 600], { pid: 77 });
  const s = recordingStream({ displayId: display, width: 1280, height: 0, excludePid: 77 });
  await waitFor(() => s.of('frame').length >= 1);
  const frame = s.of('frame')[0];
  assert.deepStrictEqual([frame.width, frame.height, frame.nativeWidth, frame.nativeHeight], [1280, 720, 2560, 1440]);
  assert.deepStrictEqual(host.screenCapture.streams()[0].excludedPids, [77]);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
});

test('stop before the start completed reports onStop(null) and never onStart', async () => {
  freshWorld();
  host.faults.set('SCStream.startCapture', { kind: 'hold' });
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => host.faults.held('SCStream.startCapture') === 1);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error, null);
  host.faults.release('SCStream.startCapture');
  await waitFor(() => host.faults.count('SCStream.stopCapture') >= 1);  // the late stream is stopped
  await waitFor(() => host.screenCapture.streams().length === 0);
  assert.strictEqual(s.of('start').length, 0);
  assert.strictEqual(s.of('frame').length, 0);
});

test('setFrameRate checks its argument and changes the running stream', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]), frameRate: 30 });
  await waitFor(() => s.of('start').length === 1);
  const cases = [
    [120, 'frameRate must be less than 120'],
    [0, 'frameRate must be greater than 0'],
    [-3, 'frameRate must be greater than 0'],
    ['30', 'Number expected for frameRate'],
  ];
  for (const [value, message] of cases)
    assert.throws(() => s.stream.setFrameRate(value), { name: 'TypeError', message });
  s.stream.setFrameRate(119);
  await waitFor(() => Math.abs(host.screenCapture.streams()[0].frameInterval - 1 / 119) < 1e-9);
  s.stream.setFrameRate(29.9);
  await waitFor(() => Math.abs(host.screenCapture.streams()[0].frameInterval - 1 / 29) < 1e-9);
  s.stream.stop();
  s.stream.stop();  // a second stop does nothing
  s.stream.setFrameRate(10);  // nor does a change after stop
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop').length, 1);
});

test('a frame rate of 0 in the options is bounded before it reaches the configuration', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]), frameRate: 0 });
  await waitFor(() => s.of('start').length === 1);
  assert.strictEqual(host.screenCapture.streams()[0].frameInterval, 1);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
});

test('a window of less than a point is refused instead of asking for a 0 x 0 stream', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 0.4, 300]) });
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error.code, -1);
  assert.strictEqual(s.of('stop')[0].error.message, 'Invalid capture size');
  assert.strictEqual(host.faults.count('SCStream.startCapture'), 0);
});

test('stop completions: -3817 reaches onStop as null, other codes as an Error with code', async () => {
  for (const [status, expected] of [[-3817, null], [-3808, -3808]]) {
    freshWorld();
    host.faults.set('SCStream.stopCapture', { kind: 'status', status, times: 1 });
    const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
    await waitFor(() => s.of('start').length === 1);
    s.stream.stop();
    await waitFor(() => s.of('stop').length === 1);
    const { error } = s.of('stop')[0];
    if (expected === null) assert.strictEqual(error, null);
    else assert.strictEqual(error.code, expected);
  }
});

test('start failures reach onStop with the framework error', async () => {
  freshWorld({ screenRecording: false });
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error.code, -3801);
  assert.strictEqual(s.of('start').length, 0);

  for (const name of ['SCStream.init', 'SCStreamConfiguration.init', 'SCContentFilter.init']) {
    freshWorld();
    host.faults.set(name, { kind: 'null' });
    const failed = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
    await waitFor(() => failed.of('stop').length === 1);
    assert.strictEqual(failed.of('stop')[0].error.code, -1, name);
  }
  freshWorld();
  host.faults.set('SCStream.addStreamOutput', { kind: 'status', status: -3812 });
  const noOutput = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => noOutput.of('stop').length === 1);
  assert.strictEqual(noOutput.of('stop')[0].error.code, -3812);
});

test('with the shutdown flag set when the stream starts, nothing is reported and the stream is stopped', async () => {
  freshWorld();
  host.faults.set('SCStream.startCapture', { kind: 'hold' });
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => host.faults.held('SCStream.startCapture') === 1);
  glassline.setGlobalShutdownFlag(true);
  host.faults.release('SCStream.startCapture');
  await waitFor(() => host.faults.count('SCStream.stopCapture') >= 1);
  s.stream.stop();
  await sleep(100);
  assert.deepStrictEqual(s.log, []);
  glassline.setGlobalShutdownFlag(false);
});

test('the stop step leaves the content-sharing picker inactive on macOS 14 and untouched on 13', async () => {
  for (const [version, expected] of [[[14, 0, 0], { active: false, maximumStreamCount: 0 }],
    [[13, 6, 0], { active: true, maximumStreamCount: 5 }]]) {
    freshWorld();
    host.system.setOSVersion(version);
    host.screenCapture.setPicker({ active: true, maximumStreamCount: 5 });
    const s = recordingStream({});
    await waitFor(() => s.of('stop').length === 1);
    await sleep(20);
    assert.deepStrictEqual(host.screenCapture.picker(), expected);
  }
});

test('a stream the system stops reports nothing until stop(), which then reports the stop error', async () => {
  freshWorld();
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]) });
  await waitFor(() => s.of('frame').length >= 1);
  assert.strictEqual(host.screenCapture.stopAllWithError(-3817), 1);
  await sleep(100);
  assert.strictEqual(s.of('stop').length, 0);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error.code, -3808);
});

test('a failed frame-rate update is only logged', async () => {
  freshWorld();
  host.faults.set('SCStream.updateConfiguration', { kind: 'status', status: -3810 });
  const s = recordingStream({ windowId: addWindow([0, 0, 400, 300]), frameRate: 30 });
  await waitFor(() => s.of('start').length === 1);
  s.stream.setFrameRate(10);
  await waitFor(() => host.log.lines().some((line) => line.startsWith('Failed to update frame rate: ')));
  assert.strictEqual(s.of('stop').length, 0);
  s.stream.stop();
  await waitFor(() => s.of('stop').length === 1);
  assert.strictEqual(s.of('stop')[0].error, null);
});
