'use strict';
// Calls per second of each pointerscope export through Node, as the host gets them, for a standard
// cursor found first in the table (arrow), one found last (alias) and a custom 32 pt @2x cursor.
// The engine's own figures, the image encodings and the PNG check: build/benchmarks/pointerscope_bench.
//
//   BREVVO_OUT=<build>/out node bench/pointerscope/run.js [seconds per measurement]
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const pointerscope = require(path.join(outDir(), 'pointerscope.node'));
const seconds = Number(process.argv[2]) || 0.5;

const cursors = [
  ['standard arrow (first)', { standard: 'arrowCursor' }],
  ['standard alias (last)', { standard: 'contextualMenuCursor' }],
  ['custom 32 pt @2x', { width: 32, height: 32, scale: 2, hotSpot: [16, 16], color: [30, 60, 90, 255], className: 'AppCursor' }],
];

function callsPerSecond(fn) {
  for (let i = 0; i < 20; ++i) fn();
  let calls = 0;
  const end = process.hrtime.bigint() + BigInt(Math.round(seconds * 1e9));
  const start = process.hrtime.bigint();
  while (process.hrtime.bigint() < end) {
    for (let i = 0; i < 10; ++i) fn();
    calls += 10;
  }
  return calls / (Number(process.hrtime.bigint() - start) / 1e9);
}

host.reset();
host.permissions.set({ accessibility: true });
const names = Object.keys(pointerscope).filter((n) => n.startsWith('getCurrentCursor'));
console.log(['export'.padEnd(30), ...cursors.map(([name]) => name.padStart(24))].join(''));
for (const name of names) {
  const row = [name.padEnd(30)];
  for (const [, cursor] of cursors) {
    host.cursor.set(cursor);
    row.push(`${Math.round(callsPerSecond(pointerscope[name])).toLocaleString('en')} /s`.padStart(24));
  }
  console.log(row.join(''));
}
for (const name of ['hasAccessibilityPermissions', 'checkAccessibilityPermissionsSilently']) {
  console.log(`${name.padEnd(40)}${Math.round(callsPerSecond(pointerscope[name])).toLocaleString('en')} /s`);
}
