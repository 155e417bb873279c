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

test('two JavaScript threads starting at once install one tap', async () => {
  const { Worker } = require('node:worker_threads');
  const { sleep, waitFor } = require('./helpers.js');
  freshWorld();
  host.faults.set('CGEventTapCreate', { kind: 'hold' });
  const starter = `
    const { parentPort } = require('node:worker_threads');
    const h = require(${JSON.stringify(require.resolve('./helpers.js'))});
    parentPort.postMessage(h.framepump.startAppSwitchingPrevention());
  `;
  const workers = [new Worker(starter, { eval: true })];
  await waitFor(() => host.faults.held('CGEventTapCreate') === 1);
  workers.push(new Worker(starter, { eval: true }));
  await sleep(300);  // the second thread reaches its start (and, unguarded, the tap creation too)
  host.faults.clear('CGEventTapCreate');
  const results = await Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve))));
  await Promise.all(workers.map((w) => new Promise((resolve) => w.once('exit', resolve))));
  assert.deepEqual(results, [true, true]);
  assert.equal(host.eventTaps.count(), 1);
  framepump.stopAppSwitchingPrevention();
  assert.equal(host.eventTaps.enabledCount(), 0);
});
