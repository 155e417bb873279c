'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { frame, header, recording, run, replies } = require('./voxlet_process.js');

test('empty input or input ending inside a header ends with 0 and no output', async () => {
  for (const input of [Buffer.alloc(0), Buffer.from([1, 0]), Buffer.from([1, 0, 0])]) {
    const result = await run(['--serve'], input);
    assert.equal(result.status, 0);
    assert.equal(result.stdout, '');
    assert.equal(result.stderr, '');
  }
});

test('zero-length frames are requests answered with an empty text', async () => {
  const result = await run(['--serve'], Buffer.concat([frame([]), frame([])]));
  assert.equal(result.status, 0);
  const lines = replies(result.stdout);
  assert.equal(lines.length, 2);
  for (const reply of lines) {
    assert.deepEqual(Object.keys(reply), ['ms', 'text']);
    assert.equal(reply.text, '');
    assert.equal(typeof reply.ms, 'number');
  }
});

test('frames sent in one write are answered one line each, in order', async () => {
  const input = Buffer.concat([frame(recording('goforward.raw')), frame([]), frame(recording('something.raw'))]);
  const result = await run(['--serve'], input);
  assert.equal(result.status, 0);
  assert.deepEqual(replies(result.stdout).map((reply) => reply.text),
    ['go forward ten meters', '', 'go somewhere and do something']);
  assert.match(result.stderr, /^voxlet: analyzer format: [^\n]+\n$/);
});

test('malformed frames end with status 3 and no reply', async () => {
  const cases = {
    'count over the limit': header(1920001),
    'top bit set': header(0x80000000),
    'truncated payload': Buffer.concat([header(10), Buffer.alloc(8)]),
  };
  for (const [name, input] of Object.entries(cases)) {
    const result = await run(['--serve'], input);
    assert.equal(result.status, 3, name);
    assert.equal(result.stdout, '', name);
    assert.equal(result.stderr, 'voxlet: bad frame\n', name);
  }
});

test('a bad frame after good ones keeps the replies already given', async () => {
  const result = await run(['--serve'], Buffer.concat([frame([]), header(2000000)]));
  assert.equal(result.status, 3);
  assert.equal(replies(result.stdout).length, 1);
  assert.match(result.stderr, /voxlet: bad frame\n$/);
});

test('a host that closes the output does not end the program by a signal', async () => {
  const { spawn } = require('node:child_process');
  const { voxletPath } = require('./voxlet_process.js');
  const child = spawn(voxletPath, ['--serve'], { stdio: ['pipe', 'pipe', 'ignore'] });
  child.stdout.destroy();
  const ended = new Promise((resolve) => child.on('close', (status, signal) => resolve({ status, signal })));
  child.stdin.end(Buffer.concat([frame([]), frame([0.5])]));
  assert.deepEqual(await ended, { status: 0, signal: null });
});
