#!/usr/bin/env node
'use strict';
// Creates and destroys each kind of tap device many times and reports what is left alive in the
// simulated system and how the process's memory moved.
//
//   node --expose-gc bench/system_tap/cycles.js [cycles]      (default 10000 of each kind)
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const cycles = Number(process.argv[2] ?? 10000);
const WARM_UP = 1000;
const sonalith = require(path.join(outDir(), 'sonalith.node'));
const host = require(path.join(outDir(), 'macsim_host.node'));
const { SystemAudioTap } = sonalith;

function settle() {
  if (global.gc) global.gc();
  return process.memoryUsage().rss;
}

const kinds = {
  system: () => SystemAudioTap.create(),
  combined: () => SystemAudioTap.createCombined('usb'),
};

host.reset();
host.audio.setDefaultInput(host.audio.addDevice({ uid: 'mic', name: 'MacBook Pro Microphone', inputChannels: [1] }));
host.audio.addDevice({ uid: 'usb', name: 'USB Audio Device', inputChannels: [1, 2] });
if (!global.gc) console.log('(run with --expose-gc for steadier memory figures)');
for (const [kind, create] of Object.entries(kinds)) {
  for (let i = 0; i < WARM_UP; ++i) {
    create();
    SystemAudioTap.destroy();
  }
  const liveBefore = host.cfLiveCount();
  const rssBefore = settle();
  const started = process.hrtime.bigint();
  for (let i = 0; i < cycles; ++i) {
    create();
    SystemAudioTap.destroy();
  }
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const rssAfter = settle();
  const counts = host.audio.counts();
  console.log(`${kind}: ${cycles} cycles in ${seconds.toFixed(2)} s (${(seconds / cycles * 1e6).toFixed(1)} µs each); ` +
    `left alive: ${counts.aggregates} aggregates, ${counts.taps} taps, ${counts.tapDescriptions} tap descriptions, ` +
    `${host.cfLiveCount() - liveBefore} CF objects; isOpen ${SystemAudioTap.isOpen()}; ` +
    `RSS ${((rssAfter - rssBefore) / 1024).toFixed(0)} KiB over the cycles`);
}
