#!/usr/bin/env node
'use strict';
// Workers racing to create the system tap: how many creations succeed per round.
//
//   node bench/system_tap/race.js [rounds]      (default 1000, with 2, 4 and 8 Workers)
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');
const { raceWorkers } = require('../../packages/audio-aec/test/tap_race.js');

const rounds = Number(process.argv[2] ?? 1000);
const sonalithPath = path.join(outDir(), 'sonalith.node');
const sonalith = { path: sonalithPath, module: require(sonalithPath) };
const host = require(path.join(outDir(), 'macsim_host.node'));

(async () => {
  for (const workers of [2, 4, 8]) {
    host.reset();
    const results = await raceWorkers({ sonalith, host, workers, rounds });
    const exact = results.filter((r) => r.opened === 1 && r.alreadyOpen === workers - 1 && r.aggregates === 1 &&
      r.taps === 1).length;
    const most = Math.max(...results.map((r) => r.opened));
    const counts = host.audio.counts();
    console.log(`${workers} Workers, ${rounds} rounds: exactly one creation in ${exact} rounds, at most ${most} in a ` +
      `round; afterwards ${counts.aggregates} aggregates and ${counts.taps} taps alive`);
  }
})().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
