'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { run } = require('./voxlet_process.js');

const usage = 'voxlet: usage: voxlet --serve | --probe\n';

test('a missing or unknown mode is the usage line and status 64', async () => {
  for (const args of [[], ['--PROBE'], ['probe'], ['']]) {
    const result = await run(args);
    assert.equal(result.status, 64, JSON.stringify(args));
    assert.equal(result.stdout, '');
    assert.equal(result.stderr, usage);
  }
});

test('the probe writes one line with sorted keys and exits 0', async () => {
  const result = await run(['--probe', '--serve']);
  assert.equal(result.status, 0);
  assert.equal(result.stderr, '');
  assert.match(result.stdout, /^\{"assetInstalled":true,"available":true,"os":"[^\n]*"\}\n$/);
  const probe = JSON.parse(result.stdout);
  assert.deepEqual(Object.keys(probe), ['assetInstalled', 'available', 'os']);
  assert.ok(probe.os.length > 0);
});
