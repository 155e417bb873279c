'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { voxletPath } = require('./voxlet_process.js');

const WATCHDOG_PERIOD_MS = 1000;
const SCHEDULING_SLACK_MS = 1500;

// A process that has ended, or only waits to be reaped.
function gone(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

test('the program ends when its parent dies, even with its input still open', async () => {
  // voxlet reads a FIFO that this test holds open, so its input does not end when the middle
  // process (its parent) is killed: only the watchdog can end it.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxlet-watchdog-'));
  const fifo = path.join(dir, 'input');
  execFileSync('mkfifo', [fifo]);
  const writer = fs.openSync(fifo, 'r+');
  const middleScript = `
    const { spawn } = require('node:child_process');
    const input = require('node:fs').openSync(${JSON.stringify(fifo)}, 'r');
    const child = spawn(${JSON.stringify(voxletPath)}, ['--serve'], { stdio: [input, 'ignore', 'ignore'] });
    process.stdout.write(String(child.pid) + '\\n');
    setInterval(() => {}, 1000);`;
  const middle = spawn(process.execPath, ['-e', middleScript], { stdio: ['ignore', 'pipe', 'inherit'] });
  const pid = await new Promise((resolve) => middle.stdout.once('data', (chunk) => resolve(Number(String(chunk).trim()))));
  assert.ok(pid > 0);
  assert.equal(gone(pid), false);
  // Longer than one watchdog period: the program must still be waiting for input.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(gone(pid), false);

  middle.kill('SIGKILL');
  const killed = Date.now();
  const deadline = killed + 10000;
  while (!gone(pid) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 50));
  const ended = gone(pid);
  const afterMs = Date.now() - killed;
  fs.closeSync(writer);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.ok(ended, 'voxlet still running after its parent died');
  // The watchdog looks once a second: the program ends at its next look, within about a
  // second; the bound leaves room for a loaded machine.
  assert.ok(afterMs < WATCHDOG_PERIOD_MS + SCHEDULING_SLACK_MS, `ended ${afterMs} ms after its parent`);
});
