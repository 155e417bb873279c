'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { host, framepump, freshWorld } = require('./helpers.js');

const COMMAND = 0x100000, OPTION = 0x80000, SHIFT = 0x20000, CONTROL = 0x40000;
const TAB = 48, GRAVE = 50, KEY_A = 0;

const keyTable = [
  ['Command-Tab', { keyCode: TAB, flags: COMMAND }, 'swallowed'],
  ['Command-Shift-Tab', { keyCode: TAB, flags: COMMAND | SHIFT }, 'swallowed'],
  ['Option-Tab', { keyCode: TAB, flags: OPTION }, 'swallowed'],
  ['Command-grave', { keyCode: GRAVE, flags: COMMAND }, 'swallowed'],
  ['Command-Control-grave', { keyCode: GRAVE, flags: COMMAND | CONTROL }, 'swallowed'],
  ['Control-Tab', { keyCode: TAB, flags: CONTROL }, 'passed'],
  ['Tab', { keyCode: TAB, flags: 0 }, 'passed'],
  ['Option-grave', { keyCode: GRAVE, flags: OPTION }, 'passed'],
  ['Command-A', { keyCode: KEY_A, flags: COMMAND }, 'passed'],
  ['Command-Tab key up', { keyCode: TAB, flags: COMMAND, down: false }, 'passed'],
];

test('without the accessibility permission: false, and Command-Tab keeps working', async () => {
  freshWorld({ accessibility: false });
  assert.equal(framepump.startAppSwitchingPrevention(), false);
  assert.equal(host.eventTaps.count(), 0);
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed');
});

test('while active, the switching shortcuts are swallowed and other keys pass', async () => {
  freshWorld();
  assert.equal(framepump.startAppSwitchingPrevention(), true);
  assert.equal(framepump.startAppSwitchingPrevention(), true, 'a second start adds no tap');
  assert.equal(host.eventTaps.count(), 1);
  for (const [name, key, expected] of keyTable) assert.equal(await host.eventTaps.postKey(key), expected, name);
  assert.equal(framepump.stopAppSwitchingPrevention(), undefined);
  assert.equal(host.eventTaps.count(), 0);
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed');
  assert.equal(framepump.stopAppSwitchingPrevention(), undefined, 'stopping when not active');
});

test('it can be started again after a stop', async () => {
  freshWorld();
  assert.equal(framepump.startAppSwitchingPrevention(), true);
  framepump.stopAppSwitchingPrevention();
  assert.equal(framepump.startAppSwitchingPrevention(), true);
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: OPTION }), 'swallowed');
  framepump.stopAppSwitchingPrevention();
});

test('a tap or source that cannot be made leaves nothing installed', async () => {
  for (const fault of ['CGEventTapCreate', 'CFMachPortCreateRunLoopSource']) {
    freshWorld();
    host.faults.set(fault, { kind: 'null', times: 1 });
    assert.equal(framepump.startAppSwitchingPrevention(), false, fault);
    assert.equal(host.eventTaps.enabledCount(), 0, fault);
    assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed', fault);
  }
});

test('a tap the system disables is not enabled again', async () => {
  freshWorld();
  assert.equal(framepump.startAppSwitchingPrevention(), true);
  host.eventTaps.disableAll('timeout');
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed');
  assert.equal(framepump.startAppSwitchingPrevention(), true, 'still counted active');
  framepump.stopAppSwitchingPrevention();
});

test('the tap writes nothing about ordinary keys', () => {
  const { spawnSync } = require('node:child_process');
  const script = `
    const h = require(${JSON.stringify(require.resolve('./helpers.js'))});
    h.freshWorld();
    h.framepump.startAppSwitchingPrevention();
    (async () => {
      await h.host.eventTaps.postKey({ keyCode: 0, flags: 0 });
      await h.host.eventTaps.postKey({ keyCode: 48, flags: ${COMMAND} });
      h.framepump.stopAppSwitchingPrevention();
    })();`;
  const result = spawnSync(process.execPath, ['-e', script], { env: { ...process.env, COREGRAPHICS_DEBUG: '1' }, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  const lines = result.stderr.split('\n').filter((line) => line && !line.startsWith('CoreGraphics: Global shutdown'));
  assert.deepEqual(lines, ['Event tap started successfully', 'Event tap blocked Cmd+Tab', 'Event tap stopped']);
});

// A Worker that runs `body` (with h = helpers, parentPort) and stays alive until told to end; its
// exit is listened for from its creation on.
function helperWorker(body) {
  const { Worker } = require('node:worker_threads');
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const h = require(${JSON.stringify(require.resolve('./helpers.js'))});
    parentPort.on('message', (m) => { if (m === 'end') parentPort.close(); });
    ${body}
  `, { eval: true });
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  const messages = [];
  const waiting = [];
  worker.on('message', (m) => (waiting.length ? waiting.shift()(m) : messages.push(m)));
  const next = () => (messages.length ? Promise.resolve(messages.shift()) : new Promise((resolve) => waiting.push(resolve)));
  const end = () => { worker.postMessage('end'); return exited; };
  return { worker, exited, next, end };
}

test('two JavaScript threads starting at once install one tap', async () => {
  const { waitFor } = require('./helpers.js');
  freshWorld();
  host.faults.set('CGEventTapCreate', { kind: 'hold' });
  const starter = 'parentPort.postMessage(h.framepump.startAppSwitchingPrevention());';
  const workers = [helperWorker(starter)];
  await waitFor(() => host.faults.held('CGEventTapCreate') === 1);
  workers.push(helperWorker(starter));
  await new Promise((resolve) => setTimeout(resolve, 300));  // the second thread reaches its start
  host.faults.clear('CGEventTapCreate');
  assert.deepEqual(await Promise.all(workers.map((w) => w.next())), [true, true]);
  assert.equal(host.eventTaps.count(), 1);
  await Promise.all(workers.map((w) => w.end()));
  assert.equal(host.eventTaps.count(), 0, 'the tap ended with the Worker that started it');
});

test('a tap started in a Worker ends with the Worker; the main thread then gets a tap of its own', async () => {
  freshWorld();
  const worker = helperWorker('parentPort.postMessage(h.framepump.startAppSwitchingPrevention());');
  assert.equal(await worker.next(), true);
  assert.equal(host.eventTaps.count(), 1);
  await worker.end();
  assert.equal(host.eventTaps.count(), 0);
  assert.equal(framepump.startAppSwitchingPrevention(), true);
  assert.equal(host.eventTaps.count(), 1);
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'swallowed');
  framepump.stopAppSwitchingPrevention();
  assert.equal(host.eventTaps.count(), 0);
  assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed');
});

test('the main thread can stop a tap that a living Worker started; a Worker that did not start it leaves it', async () => {
  freshWorld();
  const owner = helperWorker('parentPort.postMessage(h.framepump.startAppSwitchingPrevention());');
  assert.equal(await owner.next(), true);
  const bystander = helperWorker('parentPort.postMessage(h.framepump.startAppSwitchingPrevention());');
  assert.equal(await bystander.next(), true, 'already active');
  await bystander.end();
  assert.equal(host.eventTaps.enabledCount(), 1);
  framepump.stopAppSwitchingPrevention();
  assert.equal(host.eventTaps.count(), 0);
  assert.equal(framepump.startAppSwitchingPrevention(), true, 'a new tap on this thread');
  await owner.end();
  assert.equal(host.eventTaps.count(), 1, "the Worker's end leaves the main thread's tap");
  framepump.stopAppSwitchingPrevention();
});

test('a framework exception at any step of a start leaves nothing installed', async () => {
  for (const fault of ['CGEventTapCreate', 'CFMachPortCreateRunLoopSource', 'CFRunLoopAddSource', 'CGEventTapEnable']) {
    freshWorld();
    host.faults.set(fault, { kind: 'raise', reason: 'boom', times: 1 });
    assert.equal(framepump.startAppSwitchingPrevention(), false, fault);
    assert.equal(host.eventTaps.count(), 0, fault);
    assert.equal(await host.eventTaps.postKey({ keyCode: TAB, flags: COMMAND }), 'passed', fault);
    assert.equal(framepump.startAppSwitchingPrevention(), true, `${fault}: a later start works`);
    framepump.stopAppSwitchingPrevention();
  }
});
