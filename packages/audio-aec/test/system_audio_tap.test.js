'use strict';
// SystemAudioTap through Node, against the simulated audio system of the test host.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Worker } = require('node:worker_threads');
const { sonalith, sonalithPath } = require('./load-sonalith.js');
const { workerReply } = require('./worker_reply.js');
const { loadHost } = require('../../../platform/host/test/load-host.js');
const { raceWorkers } = require('./tap_race.js');
const { sleep, waitFor } = require('../../../scripts/testing/wait-for.js');

const m = sonalith();
const host = loadHost();
const { SystemAudioTap } = m;
const UUID = '[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}';

function throwsWith(fn, message, code = 'GenericFailure') {
  assert.throws(fn, (err) => {
    assert.ok(err instanceof Error);
    assert.equal(err.message, message);
    assert.equal(err.code, code);
    return true;
  });
}

function expectNothingLeft(devices = 0) {
  assert.equal(SystemAudioTap.isOpen(), false);
  const counts = host.audio.counts();
  assert.equal(counts.devices, devices);
  assert.equal(counts.aggregates, 0);
  assert.equal(counts.taps, 0);
  assert.equal(counts.tapDescriptions, 0);
}

test.beforeEach(() => {
  SystemAudioTap.destroy();
  host.reset();
});

test('a system tap is created, found in the system and destroyed', () => {
  assert.equal(SystemAudioTap.supported(), true);
  assert.equal(SystemAudioTap.isOpen(), false);
  const uid = SystemAudioTap.create();
  assert.match(uid, new RegExp(`\\.audio\\.tap\\.${UUID}$`));
  assert.equal(SystemAudioTap.isOpen(), true);

  const [tap] = host.audio.taps();
  assert.equal(tap.name, 'Brevvo echo reference');
  assert.equal(tap.private, true);
  assert.equal(tap.muteBehavior, 0);
  assert.deepEqual([tap.mixdown, tap.mono, tap.exclusive, tap.processes], [true, false, true, []]);
  const [device] = host.audio.aggregates();
  assert.deepEqual(device.keys, ['name', 'uid', 'private', 'stacked', 'tapautostart', 'taps']);
  assert.equal(device.name, 'Brevvo System Audio');
  assert.equal(device.uid, uid);
  assert.deepEqual([device.private, device.stacked, device.tapAutoStart], [true, false, true]);
  assert.deepEqual(device.taps, [{ uid: tap.uuid, drift: true }]);
  assert.ok(host.audio.devices().some((d) => d.uid === uid && d.class === 'aagg'));

  assert.equal(SystemAudioTap.destroy(), undefined);
  expectNothingLeft();
  assert.equal(SystemAudioTap.destroy(), undefined);
});

test('one tap per process, whichever kind is open or asked for', () => {
  host.audio.setDefaultInput(host.audio.addDevice({ uid: 'mic', name: 'Mic', inputChannels: [1] }));
  const uid = SystemAudioTap.create();
  throwsWith(() => SystemAudioTap.create(), 'a system audio tap is already open');
  throwsWith(() => SystemAudioTap.createCombined(), 'AlreadyOpen');
  assert.equal(host.audio.aggregates()[0].uid, uid);
  SystemAudioTap.destroy();
  SystemAudioTap.createCombined();
  throwsWith(() => SystemAudioTap.create(), 'a system audio tap is already open');
  SystemAudioTap.destroy();
  expectNothingLeft(1);
});

test('the combined tap takes the default input when no hint is given', () => {
  host.audio.addDevice({ uid: 'builtin', name: 'Built-in Microphone', inputChannels: [1] });
  const usb = host.audio.addDevice({ uid: 'usb', name: 'USB Audio Device', inputChannels: [1, 2] });
  host.audio.setDefaultInput(usb);
  for (const args of [[], [undefined], [null], ['']]) {
    const result = SystemAudioTap.createCombined(...args);
    assert.deepEqual(Object.keys(result), ['deviceUid', 'micChannels']);
    assert.match(result.deviceUid, new RegExp(`\\.audio\\.combined\\.${UUID}$`));
    assert.equal(result.micChannels, 3, 'one buffer of 1 and one of 2 channels');
    const [device] = host.audio.aggregates();
    assert.deepEqual(device.keys,
      ['name', 'uid', 'private', 'stacked', 'tapautostart', 'master', 'subdevices', 'taps']);
    assert.equal(device.name, 'Brevvo Capture + System Audio');
    assert.equal(device.master, 'usb');
    assert.deepEqual(device.subdevices, [{ uid: 'usb', drift: false }]);
    assert.deepEqual(device.taps, [{ uid: host.audio.taps()[0].uuid, drift: true }]);
    SystemAudioTap.destroy();
  }
  expectNothingLeft(2);
});

test('a hint chooses the input device by containment, case ignored', () => {
  host.audio.addDevice({ uid: 'nameless', name: '', inputChannels: [1] });
  host.audio.addDevice({ uid: 'speakers', name: 'USB Speakers', outputChannels: [2] });
  const builtin = host.audio.addDevice({ uid: 'builtin', name: 'MacBook Pro Microphone', inputChannels: [1] });
  host.audio.addDevice({ uid: 'usb', name: 'USB Audio Device', inputChannels: [2] });
  host.audio.setDefaultInput(builtin);
  const cases = [
    ['usb', 'usb', 2],
    ['USB Audio Device 2', 'usb', 2],
    ['MACBOOK', 'builtin', 1],
    ['us\u0000Studio Display', 'usb', 2],  // the native layer reads the hint up to an embedded NUL
  ];
  for (const [hint, master, channels] of cases) {
    const { micChannels } = SystemAudioTap.createCombined(hint);
    assert.equal(host.audio.aggregates()[0].master, master, hint);
    assert.equal(micChannels, channels);
    SystemAudioTap.destroy();
  }
  throwsWith(() => SystemAudioTap.createCombined('Studio Display'), 'NoMicrophone');
  expectNothingLeft(4);
});

test('without a usable microphone the combined tap is NoMicrophone', () => {
  throwsWith(() => SystemAudioTap.createCombined(), 'NoMicrophone');
  const speakers = host.audio.addDevice({ uid: 'speakers', name: 'Speakers', outputChannels: [2] });
  host.audio.setDefaultInput(speakers);
  throwsWith(() => SystemAudioTap.createCombined(), 'NoMicrophone');
  expectNothingLeft(1);
});

test('a hint that is not a string is a conversion error and creates nothing', () => {
  host.audio.setDefaultInput(host.audio.addDevice({ uid: 'mic', name: 'Mic', inputChannels: [1] }));
  assert.throws(() => SystemAudioTap.createCombined(42), (err) => err.code === 'StringExpected');
  expectNothingLeft(1);
});

test('CoreAudio statuses pass through by number', () => {
  host.audio.setDefaultInput(host.audio.addDevice({ uid: 'mic', name: 'Mic', inputChannels: [1] }));
  const cases = [
    ['AudioHardwareCreateProcessTap', -50, 'core audio refused the tap: -50', 'CoreAudio(-50)'],
    ['AudioHardwareCreateAggregateDevice', 1852797029, 'core audio refused the tap: 1852797029',
      'CoreAudio(1852797029)'],
    ['AudioHardwareCreateAggregateDevice', -2, 'core audio refused the tap: -2', 'CoreAudio(-2)'],
    ['AudioHardwareCreateProcessTap', -1, 'system audio capture needs macOS 14.4 or newer', 'Unsupported'],
    ['AudioHardwareCreateProcessTap', -3, 'a system audio tap is already open', 'AlreadyOpen'],
  ];
  for (const [call, status, sentence, printed] of cases) {
    host.faults.set(call, { kind: 'status', status, times: 2 });
    throwsWith(() => SystemAudioTap.create(), sentence);
    throwsWith(() => SystemAudioTap.createCombined(), printed);
    expectNothingLeft(1);
  }
});

test('a destruction CoreAudio refuses leaves the tap open, and the next destroy closes it', () => {
  SystemAudioTap.create();
  host.faults.set('AudioHardwareDestroyAggregateDevice', { kind: 'status', status: -50, times: 1 });
  assert.equal(SystemAudioTap.destroy(), undefined);
  // The device still exists: the tap says so instead of forgetting it.
  assert.equal(SystemAudioTap.isOpen(), true);
  assert.equal(host.audio.counts().aggregates, 1);
  throwsWith(() => SystemAudioTap.create(), 'a system audio tap is already open');
  SystemAudioTap.destroy();
  expectNothingLeft();
});

test('SystemAudioTap has static methods only and no instances', () => {
  assert.throws(() => new SystemAudioTap(), { message: 'Class contains no `constructor`, can not new it!' });
  assert.deepEqual(Object.getOwnPropertyNames(SystemAudioTap.prototype), ['constructor']);
  for (const name of ['create', 'createCombined', 'destroy', 'isOpen', 'supported']) {
    const d = Object.getOwnPropertyDescriptor(SystemAudioTap, name);
    assert.equal(typeof d.value, 'function', name);
    assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
  }
});

test('a tap made in one Worker is the same tap in every environment', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { SystemAudioTap } = require(workerData);
    parentPort.postMessage(SystemAudioTap.create());
  `;
  const uid = await workerReply(source, sonalithPath());
  // The Worker is gone; its device outlives it until destroy.
  assert.equal(SystemAudioTap.isOpen(), true);
  assert.equal(host.audio.aggregates()[0].uid, uid);
  SystemAudioTap.destroy();
  expectNothingLeft();
});

test('a creation racing one held inside CoreAudio waits and finds the tap open', async () => {
  host.faults.set('AudioHardwareCreateAggregateDevice', { kind: 'hold' });
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { SystemAudioTap } = require(workerData);
    parentPort.postMessage('calling');
    try { parentPort.postMessage({ uid: SystemAudioTap.create() }); }
    catch (err) { parentPort.postMessage({ error: err.message }); }
  `;
  const start = () => {
    const worker = new Worker(source, { eval: true, workerData: sonalithPath() });
    const replies = [];
    const calling = new Promise((resolve) => worker.on('message', (message) => {
      if (message === 'calling') resolve(); else replies.push(message);
    }));
    const done = new Promise((resolve, reject) => { worker.once('error', reject); worker.once('exit', resolve); });
    return { calling, done, replies };
  };
  const first = start();
  await first.calling;
  await waitFor(() => host.faults.held('AudioHardwareCreateAggregateDevice') >= 1);
  const second = start();
  await second.calling;
  await sleep(50);
  host.faults.release('AudioHardwareCreateAggregateDevice');
  await Promise.all([first.done, second.done]);
  const replies = [...first.replies, ...second.replies];
  assert.equal(replies.filter((r) => r.uid).length, 1);
  assert.deepEqual(replies.filter((r) => r.error).map((r) => r.error), ['a system audio tap is already open']);
  // The second creation never reached CoreAudio: it waited for the first and saw the tap open.
  assert.equal(host.faults.count('AudioHardwareCreateProcessTap'), 1);
  assert.equal(host.audio.counts().aggregates, 1);
  SystemAudioTap.destroy();
  expectNothingLeft();
});

for (const workers of [2, 4, 8]) {
  test(`${workers} Workers racing to create: exactly one succeeds each round`, async () => {
    const rounds = 25;
    const results = await raceWorkers({ sonalith: { path: sonalithPath(), module: m }, host, workers, rounds });
    assert.equal(results.length, rounds);
    for (const [i, r] of results.entries()) {
      assert.deepEqual(r, { opened: 1, alreadyOpen: workers - 1, other: 0, aggregates: 1, taps: 1 }, `round ${i + 1}`);
    }
    expectNothingLeft();
  });
}

test('create and destroy cycles leave nothing alive', () => {
  host.audio.setDefaultInput(host.audio.addDevice({ uid: 'mic', name: 'Mic', inputChannels: [2] }));
  const liveBefore = host.cfLiveCount();
  for (let i = 0; i < 200; ++i) {
    SystemAudioTap.create();
    SystemAudioTap.destroy();
    SystemAudioTap.createCombined('mic');
    SystemAudioTap.destroy();
  }
  expectNothingLeft(1);
  assert.equal(host.cfLiveCount(), liveBefore);
});
