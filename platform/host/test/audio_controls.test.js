'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadHost } = require('./load-host.js');

const host = loadHost();

test.beforeEach(() => host.reset());

test('audio: devices come and go, the default input follows', () => {
  const mic = host.audio.addDevice({ uid: 'mic', name: 'Built-in Microphone', inputChannels: [1] });
  const usb = host.audio.addDevice({ uid: 'usb', name: 'USB Audio Device', inputChannels: [1, 2] });
  assert.equal(host.audio.setDefaultInput(usb), true);
  assert.equal(host.audio.defaultInput(), usb);
  assert.deepEqual(host.audio.devices(), [
    { id: mic, class: 'adev', uid: 'mic', name: 'Built-in Microphone', inputChannels: [1] },
    { id: usb, class: 'adev', uid: 'usb', name: 'USB Audio Device', inputChannels: [1, 2] },
  ]);
  assert.equal(host.audio.removeDevice(usb), true);
  assert.equal(host.audio.defaultInput(), 0);
  assert.equal(host.audio.removeDevice(usb), false);
  assert.equal(host.audio.setDefaultInput(usb), false);
  assert.deepEqual(host.audio.counts(),
    { devices: 1, aggregates: 0, taps: 0, objects: 1, listeners: 0, tapDescriptions: 0 });
});

test('audio: a device without name or uid shows them as null', () => {
  host.audio.addDevice({ inputChannels: [2] });
  const [device] = host.audio.devices();
  assert.equal(device.uid, null);
  assert.equal(device.name, null);
  assert.deepEqual(host.audio.taps(), []);
  assert.deepEqual(host.audio.aggregates(), []);
});

test('audio: malformed arguments are TypeErrors', () => {
  assert.throws(() => host.audio.addDevice('mic'), TypeError);
  assert.throws(() => host.audio.addDevice({ inputChannels: ['x'] }), TypeError);
  assert.throws(() => host.audio.removeDevice('1'), TypeError);
});

test('mach: the timebase is 1/1 after reset, and the calling thread holds nothing', () => {
  host.mach.setTimebase(125, 3);
  assert.deepEqual(host.mach.timebase(), { numer: 125, denom: 3 });
  host.reset();
  assert.deepEqual(host.mach.timebase(), { numer: 1, denom: 1 });
  assert.equal(host.mach.threadPolicy(), null);
  assert.equal(host.mach.threadPortReferences(), 0);
  assert.equal(host.mach.outstandingPortReferences(), 0);
  assert.throws(() => host.mach.setTimebase('125', 3), TypeError);
});
