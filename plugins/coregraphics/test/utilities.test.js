'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { host, framepump, sleep, waitFor, freshWorld, recordingStream } = require('./helpers.js');

test('hasScreenRecordingPermission reads the permission without prompting', () => {
  freshWorld({ screenRecording: false });
  assert.equal(framepump.hasScreenRecordingPermission(), false);
  host.permissions.set({ screenRecording: true });
  assert.equal(framepump.hasScreenRecordingPermission(), true);
});

test('requestScreenRecordingAccess asks ScreenCaptureKit and returns at once', () => {
  freshWorld({ screenRecording: false });
  const before = host.permissions.get().screenRecordingRequests;
  assert.equal(framepump.requestScreenRecordingAccess(), undefined);
  assert.equal(host.permissions.get().screenRecordingRequests, before + 1);
  assert.equal(framepump.hasScreenRecordingPermission(), false, 'asking grants nothing');
});

test('focusWindow', async (t) => {
  freshWorld();
  const w = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 400, 300] });
  const minimised = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 400, 300], onScreen: false });
  const orphan = host.windows.add({ pid: 55, owner: 'Gone', bounds: [0, 0, 400, 300] });
  host.apps.add({ pid: 42, name: 'Notes' });

  await t.test('argument errors', () => {
    assert.throws(() => framepump.focusWindow('1'), { name: 'TypeError', message: 'Expected window ID as number' });
    assert.throws(() => framepump.focusWindow(), { name: 'TypeError', message: 'Expected window ID as number' });
  });
  await t.test('results', () => {
    assert.equal(framepump.focusWindow(w), true);
    assert.equal(framepump.focusWindow(minimised), false, 'not on screen');
    assert.equal(framepump.focusWindow(orphan), false, 'no running application');
    assert.equal(framepump.focusWindow(9999), false);
  });
  await t.test('falls back through the activation options', () => {
    host.apps.add({ pid: 42, name: 'Notes', activateAnswers: { 3: false, 1: false, 0: true } });
    assert.equal(framepump.focusWindow(w), true);
    host.apps.add({ pid: 42, name: 'Notes', activateAnswers: { 3: false, 1: false, 0: false } });
    assert.equal(framepump.focusWindow(w), false);
  });
  await t.test('null without the screen-recording permission', () => {
    host.permissions.set({ screenRecording: false });
    assert.equal(framepump.focusWindow(w), null);
  });
});

test('captureTargetExists', () => {
  const main = freshWorld();
  const open = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 10, 10] });
  const minimised = host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 10, 10], onScreen: false });
  host.permissions.set({ screenRecording: false });  // not needed
  const cases = [
    [['window', open], true],
    [['window', minimised], true],
    [['window', 9999], false],
    [['display', 0], true],
    [['display', main], true],
    [['display', 77], false],
    [['screen', 5], true],
    [['window'], true],
    [[5, 'window'], true],
    [[], true],
  ];
  for (const [args, expected] of cases) assert.equal(framepump.captureTargetExists(...args), expected, JSON.stringify(args));
  host.faults.set('CGWindowListCopyWindowInfo', { kind: 'null', times: 1 });
  assert.equal(framepump.captureTargetExists('window', 9999), true, 'no list: assumed to exist');
  host.faults.set('CGGetOnlineDisplayList', { kind: 'status', status: 1001, times: 1 });
  assert.equal(framepump.captureTargetExists('display', 77), true, 'no display list: assumed to exist');
});

test('isWindowOnActiveSpace', () => {
  freshWorld();
  const here = host.views.create({ onActiveSpace: true });
  const away = host.views.create({ onActiveSpace: false });
  const windowless = host.views.create({ withWindow: false });
  const forged = Buffer.alloc(8, 0x41);  // a pointer that is not a live view
  const cases = [
    [[here], true],
    [[away], false],
    [[windowless], false],
    [[Buffer.alloc(8)], true],
    [[Buffer.alloc(4)], true],
    [[forged], true],
    [[42], true],
    [[], true],
  ];
  for (const [args, expected] of cases) assert.equal(framepump.isWindowOnActiveSpace(...args), expected);
  host.views.setOnActiveSpace(here, false);
  assert.equal(framepump.isWindowOnActiveSpace(here), false);
  host.views.destroy(away);
  assert.equal(framepump.isWindowOnActiveSpace(away), true, 'a destroyed view is not dereferenced');
});

test('space-change subscriptions and unsubscription', async () => {
  freshWorld();
  assert.equal(framepump.subscribeToSpaceChanges('x'), null);
  assert.equal(framepump.subscribeToSpaceChanges(), null);
  const calls = [];
  const first = framepump.subscribeToSpaceChanges(function () { calls.push(['first', this, arguments.length]); });
  const second = framepump.subscribeToSpaceChanges(() => calls.push(['second']));
  assert.equal(first.name, 'unsubscribeSpaceChanges');
  assert.equal(host.spaces.observerCount(), 2);
  host.spaces.change();
  await waitFor(() => calls.length === 2);
  assert.deepEqual(calls.map((c) => c[0]).sort(), ['first', 'second']);
  assert.deepEqual(calls.find((c) => c[0] === 'first').slice(1), [undefined, 0]);
  assert.equal(first(), undefined);
  assert.equal(first(), undefined, 'a second call does nothing');
  assert.equal(host.spaces.observerCount(), 1);
  calls.length = 0;
  host.spaces.change();
  await waitFor(() => calls.length === 1);
  await sleep(30);
  assert.deepEqual(calls, [['second']]);
  second();
  host.spaces.change();
  await sleep(30);
  assert.equal(calls.length, 1);
});

test('unsubscribing while changes are in flight never calls a released function', async () => {
  freshWorld();
  for (let round = 0; round < 50; ++round) {
    let calls = 0;
    const unsubscribe = framepump.subscribeToSpaceChanges(() => ++calls);
    for (let i = 0; i < 5; ++i) host.spaces.change();
    unsubscribe();
    host.spaces.change();
    await sleep(1);
    assert.ok(calls <= 5);
  }
  assert.equal(host.spaces.observerCount(), 0);
});

test('a framework exception in a utility gives its neutral result instead of crashing', async () => {
  freshWorld();
  const w = host.windows.add({ pid: 42, owner: 'Notes', bounds: [0, 0, 400, 300] });
  host.apps.add({ pid: 42, name: 'Notes' });
  const away = host.views.create({ onActiveSpace: false });
  const raise = (name) => host.faults.set(name, { kind: 'raise', reason: 'boom', times: 1 });
  const cases = [
    ['CGPreflightScreenCaptureAccess', () => framepump.hasScreenRecordingPermission(), false],
    ['CGWindowListCopyWindowInfo', () => framepump.focusWindow(w), false],
    ['CGWindowListCopyWindowInfo', () => framepump.captureTargetExists('window', 9999), true],
    ['CGGetOnlineDisplayList', () => framepump.captureTargetExists('display', 77), true],
    ['CFMachPortCreateRunLoopSource', () => framepump.startAppSwitchingPrevention(), false],
    ['NSWorkspace.runningApplications', () => framepump.focusWindow(w), false],
    ['NSWindow.isOnActiveSpace', () => framepump.isWindowOnActiveSpace(away), true],
  ];
  for (const [fault, call, expected] of cases) {
    raise(fault);
    assert.equal(call(), expected, fault);
  }
  assert.equal(host.eventTaps.enabledCount(), 0, 'a failed start leaves no tap filtering');

  // A stream whose start meets one survives it and can start again.
  raise('CGWindowListCopyWindowInfo');
  const windowCapture = recordingStream({ windowId: w });
  windowCapture.stream.start();
  windowCapture.stream.stop();
  assert.equal(host.faults.count('CGWindowListCopyWindowInfo') >= 1, true);
  windowCapture.stream.start();
  await waitFor(() => windowCapture.of('frame').length >= 1);
  windowCapture.stream.stop();

  // A cursor sample that meets one on the run loop is skipped; sampling and capture go on.
  host.faults.set('NSCursor.currentSystemCursor', { kind: 'raise', reason: 'boom' });
  const display = recordingStream({});
  host.mouse.set(10, 10);
  await waitFor(() => host.faults.count('NSCursor.currentSystemCursor') >= 1);
  host.mouse.set(20, 20);
  await waitFor(() => host.faults.count('NSCursor.currentSystemCursor') >= 2);
  host.faults.clear('NSCursor.currentSystemCursor');
  display.stream.start();
  await waitFor(() => display.of('frame').length >= 1);
  display.stream.stop();
  assert.equal(display.of('error').length, 0);
});
