'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { hostPath, loadHost } = require('./load-host.js');

test('the host never keeps the process alive by itself', () => {
  // A pending far-future run-loop timer arms the host's timer handle; the process must still end
  // as soon as its own work is done. The spawn limit only turns a hang into a failure.
  const child = spawnSync(process.execPath, ['-e', `
    const host = require(${JSON.stringify(hostPath)});
    host.selfTest.addRunLoopTimer(3600);
    host.selfTest.postToMainQueueFromThread(1);
    setTimeout(() => console.log('done', host.selfTest.mainQueueRecord().ran), 10);
  `], { encoding: 'utf8', timeout: 30000 });
  assert.equal(child.error, undefined, 'the child did not exit by itself');
  assert.equal(child.status, 0, child.stderr);
  assert.equal(child.stdout.trim(), 'done 1');
});

test('a Worker attaches its own run loop and ends cleanly', async () => {
  const host = loadHost();
  host.reset();
  const liveBefore = host.cfLiveCount();
  const worker = new Worker(`
    const { parentPort } = require('node:worker_threads');
    const host = require(${JSON.stringify(hostPath)});
    host.selfTest.addRunLoopTimer(0.01);
    const poll = () => host.selfTest.timerFirings() >= 1
      ? parentPort.postMessage({ fired: true, main: host.selfTest.isMainThread() })
      : setTimeout(poll, 5);
    poll();
  `, { eval: true });
  // Listen for the exit at once: the Worker may end in the same turn that delivers its message.
  const exited = new Promise((resolve) => worker.once('exit', resolve));
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  assert.deepEqual(message, { fired: true, main: false });
  assert.equal(await exited, 0);
  // The Worker's run loop dies with its thread; poll, since the thread ends just after 'exit'.
  const end = Date.now() + 10000;
  while (host.cfLiveCount() !== liveBefore && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  assert.equal(host.cfLiveCount(), liveBefore, 'the Worker left CF objects behind');
  assert.equal(host.selfTest.isMainThread(), true, 'the Worker did not take the main thread');
});

test('a Worker terminated while its pump is attached leaves the process healthy', async () => {
  const worker = new Worker(`
    const host = require(${JSON.stringify(hostPath)});
    host.selfTest.addRunLoopTimer(3600);
    require('node:worker_threads').parentPort.postMessage('ready');
    setInterval(() => {}, 1000);
  `, { eval: true });
  await new Promise((resolve) => worker.once('message', resolve));
  await worker.terminate();
  const host = loadHost();
  host.selfTest.postToMainQueueFromThread(1);
  assert.equal(host.pump(), 1);
});
