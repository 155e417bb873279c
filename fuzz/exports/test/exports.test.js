'use strict';
// A short run of the argument fuzzer: every export of every built addon, hostile arguments in a
// child process per export, and Workers terminated mid-call. Any crash or hang fails the test with
// the command that replays it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { builtAddons } = require('../addons.js');
const { fuzzExports, describe } = require('../run.js');

for (const addon of builtAddons()) {
  test(`${addon}: hostile arguments and terminated Workers never end the process`, async () => {
    const { results } = await fuzzExports({ calls: 150, seed: 1, addons: [addon], jobs: 2, workers: true,
      timeoutMs: 120000 });
    assert.ok(results.length > 0, 'no exports found');
    const failed = results.filter((result) => !result.ok);
    assert.deepEqual(failed.map(describe), []);
  });
}
