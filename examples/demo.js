'use strict';
// Walks through what each deliverable does, on generated signals and a simulated desktop.
// Files it writes (WAV, PNG) land in build/demo-output.
const fs = require('node:fs');
const path = require('node:path');
const { outDir } = require('../scripts/testing/out-dir.js');

const demoOut = path.resolve(__dirname, '..', 'build', 'demo-output');
fs.mkdirSync(demoOut, { recursive: true });

// Each section: title, file, and how its run() is called with the demo context.
const sections = [
  ['Audio safeguards: peak limiter and full-scale clamp', './safeguards_demo.js', (run, c) => run(c)],
  ['Echo cancellation', './echo_canceller_demo.js', (run, c) => run(c)],
  ['Microphone send chain', './send_chain_demo.js', (run, c) => run(c.sonalith, c.outDir)],
  ['System-audio tap and real-time promotion', './system_tap_demo.js', (run, c) => run(c)],
  ['Window discovery', './window_discovery_demo.js', (run, c) => run(c)],
  ['Window and audio-activity events', './window_events_demo.js', (run, c) => run(c)],
  ['Polling window capture', './window_capture_demo.js', (run, c) => run(c)],
  ['Streaming window capture', './glassline_demo.js', (run, c) => run(c)],
  ['Speech-to-text sidecar', './voxlet_demo.js', (run, c) => run(c.outDir)],
  ['Desktop layer and wallpaper', './deskanchor_demo.js', (run, c) => run({ buildOut: c.buildOut, outDir: c.outDir })],
  ['Cursor inspection', './pointerscope_demo.js', (run, c) => run(c)],
];

async function main() {
  const sonalith = require(path.join(outDir(), 'sonalith.node'));
  const context = { sonalith, outDir: demoOut, buildOut: outDir() };
  for (const [title, file, call] of sections) {
    if (!fs.existsSync(path.join(__dirname, file))) continue;
    console.log(`\n== ${title} ==`);
    await call(require(file), context);
  }
  console.log(`\nFiles written to ${demoOut}`);
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
