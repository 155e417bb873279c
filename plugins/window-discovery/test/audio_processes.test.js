'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { host, panescout, addonPath, hostPath } = require('./load.js');
const { recorder } = require('./events.js');

beforeEach(() => {
  host.reset();
});

afterEach(() => {
  panescout.stopWatchingAudioProcesses();
});

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('getRunningAudioProcesses lists other processes that run audio, in list order', () => {
  host.audioClients.start({ pid: 7001, name: 'Music', output: true });
  host.audioClients.start({ pid: 7002, name: 'Idle' });
  host.audioClients.start({ pid: 7003, name: 'Zoom', input: true });
  host.audioClients.start({ pid: process.pid, name: 'node', input: true, output: true });
  const processes = panescout.getRunningAudioProcesses();
  assert.deepEqual(processes, [{ pid: 7001, name: 'Music' }, { pid: 7003, name: 'Zoom' }]);
  assert.deepEqual(Object.keys(processes[0]), ['pid', 'name']);
});

test('a watch sends nothing at the start, then one full list per change', async () => {
  host.audioClients.start({ pid: 7001, name: 'Music', output: true });
  const r = recorder();
  assert.equal(panescout.watchAudioProcesses(r.callback), true);
  await r.settle();
  assert.deepEqual(r.events, []);
  host.audioClients.start({ pid: 7003, name: 'Zoom', input: true });
  const [event] = await r.waitFor(1);
  assert.deepEqual(event, { isActive: true, pids: [7001, 7003], processNames: ['Music', 'Zoom'], capturing: [false, true] });
  assert.deepEqual(Object.keys(event), ['isActive', 'pids', 'processNames', 'capturing']);
});

test('an event with no running process is inactive with three empty arrays', async () => {
  const r = recorder();
  panescout.watchAudioProcesses(r.callback);
  panescout.__testEnqueueAudioBurst(1);
  assert.deepEqual(await r.waitFor(1), [{ isActive: false, pids: [], processNames: [], capturing: [] }]);
});

test('a real child process that records is never listed as capturing', async () => {
  const child = spawn('sleep', ['30']);
  try {
    await new Promise((resolve) => child.once('spawn', resolve));
    host.audioClients.start({ pid: child.pid, input: true });  // no name: libproc reads the real process
    assert.deepEqual(panescout.getRunningAudioProcesses(), [{ pid: child.pid, name: 'sleep' }]);
    const r = recorder();
    panescout.watchAudioProcesses(r.callback);
    panescout.__testEnqueueAudioBurst(1);
    const [event] = await r.waitFor(1);
    assert.deepEqual(event.pids, [child.pid]);
    assert.deepEqual(event.capturing, [false]);
  } finally {
    child.kill('SIGKILL');
  }
});

test('bursts: a count, nothing for zero or less, fifty for anything that is not a number', async () => {
  panescout.__testEnqueueAudioBurst(5);  // no watch: nothing
  const r = recorder();
  panescout.watchAudioProcesses(r.callback);
  for (const [argument, expected] of [[0, 0], [-3, 0], [3, 3], ['5', 50], [undefined, 50]]) {
    r.events.length = 0;
    panescout.__testEnqueueAudioBurst(argument);
    await r.waitFor(expected);
    await r.settle();
    assert.equal(r.events.length, expected, `argument ${argument}`);
  }
});

test('watching again ends the first watch; later events reach the new callback only', async () => {
  const first = recorder();
  const second = recorder();
  panescout.watchAudioProcesses(first.callback);
  panescout.__testEnqueueAudioBurst(3);  // queued for the first, dropped by the replacement
  assert.equal(panescout.watchAudioProcesses(second.callback), true);
  panescout.__testEnqueueAudioBurst(2);
  await second.waitFor(2);
  await second.settle();
  assert.equal(first.events.length, 0);
  assert.equal(second.events.length, 2);
  assert.equal(panescout.watchAudioProcesses('no function'), undefined);
  panescout.__testEnqueueAudioBurst(1);
  await second.waitFor(3);
  assert.equal(second.events.length, 3, 'a refused watch leaves the running one');
});

test('stop without a watch does nothing; after stop nothing arrives', async () => {
  panescout.stopWatchingAudioProcesses();
  const r = recorder();
  panescout.watchAudioProcesses(r.callback);
  panescout.stopWatchingAudioProcesses();
  panescout.__testEnqueueAudioBurst(2);
  host.audioClients.start({ pid: 7001, name: 'Music', output: true });
  await r.settle();
  assert.deepEqual(r.events, []);
  assert.equal(host.audio.counts().listeners, 0);
});

test('changing the default input device moves the running-somewhere listener and sends an event', async () => {
  const builtIn = host.audio.addDevice({ uid: 'b', name: 'Built-in', inputChannels: [1] });
  const usb = host.audio.addDevice({ uid: 'u', name: 'USB', inputChannels: [1] });
  host.audio.setDefaultInput(builtIn);
  const r = recorder();
  panescout.watchAudioProcesses(r.callback);
  host.audio.setDefaultInput(usb);
  await r.waitFor(1);
  host.audioClients.setRunningSomewhere(builtIn, true);
  await r.settle();
  assert.equal(r.events.length, 1, 'the old device is not listened to');
  host.audioClients.setRunningSomewhere(usb, true);
  await r.waitFor(2);
  assert.equal(r.events.length, 2);
});

test('the unref hook lets a watching host exit; without it the watch keeps it alive', () => {
  const script = (unref) => `
    const addon = require(${JSON.stringify(addonPath)});
    addon.watchAudioProcesses(() => {});
    ${unref ? 'addon.__testUnrefAudioCallback();' : ''}
  `;
  const unreferenced = spawnSync(process.execPath, ['-e', script(true)], { encoding: 'utf8', timeout: 10000 });
  assert.equal(unreferenced.signal, null, unreferenced.stderr);
  assert.equal(unreferenced.status, 0);
  const referenced = spawnSync(process.execPath, ['-e', script(false)], { encoding: 'utf8', timeout: 1000 });
  assert.equal(referenced.signal, 'SIGTERM', 'still running when the timeout ended it');
});

test('a flood started in a Worker ends with the Worker', async () => {
  const worker = new Worker(`
    const addon = require(${JSON.stringify(addonPath)});
    addon.__testFloodAudioProcessChanges(60000);
  `, { eval: true });
  await new Promise((resolve) => worker.once('exit', resolve));
  const r = recorder();
  panescout.watchAudioProcesses(r.callback);
  await wait(50);
  await r.settle();
  assert.equal(r.events.length, 0, 'no flood is left emitting');
  panescout.__testFloodAudioProcessChanges(30);
  await r.waitFor(1);
  assert.ok(r.events.length > 0, 'a new flood starts: the first one ended');
});

test('a Worker may watch; the watch ends with the Worker', async () => {
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const addon = require(${JSON.stringify(addonPath)});
    addon.watchAudioProcesses((event) => { parentPort.postMessage(event); process.exit(0); });
    addon.__testEnqueueAudioBurst(1);
  `, { eval: true });
  const [event] = await Promise.all([
    new Promise((resolve) => worker.once('message', resolve)),
    new Promise((resolve) => worker.once('exit', resolve)),
  ]);
  assert.equal(event.isActive, false);
  assert.equal(host.audio.counts().listeners, 0);
});
