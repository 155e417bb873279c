'use strict';
// framepump under load: a simulated display captured for a few seconds at its frame rate.
// Reports frames delivered to JavaScript per second, process CPU time per frame, the pool's reuse
// ratio and peak memory, next to the cost of the three copies a frame needs (bitmap draw, native
// copy, Node Buffer) measured as three memcpy-speed Buffer copies of the frame in the same run.
//
//   BREVVO_OUT=<build>/out node bench/framepump/capture_rate.js [seconds]
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const framepump = require(path.join(outDir(), 'framepump.node'));
const seconds = Number(process.argv[2]) || 5;

const scenarios = [
  // A 1920x1080 display at scale 1: frames of the same size, drawn by copying rows.
  { name: '1920x1080 @ 60 fps', display: { width: 1920, height: 1080, scale: 1 }, frameRate: 60, options: { width: 1920, height: 1080 } },
  // A 3840x2160-pixel display (1920x1080 points at scale 2): every frame is scaled down to 1920x1080.
  { name: '3840x2160 @ 30 fps', display: { width: 1920, height: 1080, scale: 2 }, frameRate: 30, options: { width: 1920, height: 1080 } },
];

// Nanoseconds for one copy of `bytes` between two buffers that stay in cache: the bare memcpy.
function hotMemcpyNs(bytes) {
  const a = Buffer.alloc(bytes, 1), b = Buffer.alloc(bytes);
  for (let i = 0; i < 5; ++i) a.copy(b);
  const rounds = 40, start = process.hrtime.bigint();
  for (let i = 0; i < rounds; ++i) a.copy(b);
  return Number(process.hrtime.bigint() - start) / rounds;
}

// Nanoseconds for the three copies as a frame meets them: two copies between buffers that rotate
// through more memory than the caches hold, and one into a fresh Buffer, as every frame gets.
function frameCopiesNs(bytes) {
  const ring = Array.from({ length: 12 }, () => Buffer.alloc(bytes, 1));
  const rounds = 30;
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; ++i) {
    ring[i % 12].copy(ring[(i + 5) % 12]);
    ring[(i + 5) % 12].copy(ring[(i + 9) % 12]);
    const fresh = Buffer.allocUnsafeSlow(bytes);
    ring[(i + 9) % 12].copy(fresh);
  }
  return Number(process.hrtime.bigint() - start) / rounds;
}

async function run(scenario) {
  host.reset();
  host.permissions.set({ screenRecording: true });
  const display = host.displays.add(scenario.display);
  // A few windows so the display image is not empty.
  host.windows.add({ pid: 1, owner: 'Desk', bounds: [0, 0, 1920, 1080], desktopElement: true, layer: -100 });
  host.windows.add({ pid: 2, owner: 'Editor', bounds: [100, 80, 1200, 800] });
  host.windows.add({ pid: 3, owner: 'Chat', bounds: [900, 400, 700, 500] });
  host.mouse.set(500, 500);

  let frames = 0, frameBytes = 0, peakRss = 0;
  const stream = new framepump.CoreGraphicsStream({
    displayId: display, frameRate: scenario.frameRate, ...scenario.options,
    onFrame: (buffer) => { ++frames; frameBytes = buffer.length; },
  });
  const poolBefore = framepump.getBufferPoolStats();
  const cpuBefore = process.cpuUsage();
  const started = process.hrtime.bigint();
  stream.start();
  const sampler = setInterval(() => { peakRss = Math.max(peakRss, process.memoryUsage().rss); }, 50);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  stream.stop();
  clearInterval(sampler);
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  const cpu = process.cpuUsage(cpuBefore);
  await new Promise((resolve) => setTimeout(resolve, 100));  // frames queued before stop
  const poolAfter = framepump.getBufferPoolStats();
  const taken = poolAfter.totalAllocated - poolBefore.totalAllocated + poolAfter.totalReused - poolBefore.totalReused;
  const reused = poolAfter.totalReused - poolBefore.totalReused;
  const cpuPerFrameMs = (cpu.user + cpu.system) / 1000 / Math.max(frames, 1);
  const threeHotMs = (3 * hotMemcpyNs(frameBytes)) / 1e6;
  const threeFrameCopiesMs = frameCopiesNs(frameBytes) / 1e6;
  return {
    scenario: scenario.name,
    framesPerSecond: +(frames / elapsed).toFixed(1),
    target: scenario.frameRate,
    cpuPerFrameMs: +cpuPerFrameMs.toFixed(3),
    threeHotMemcpyMs: +threeHotMs.toFixed(3),
    threeFrameCopiesMs: +threeFrameCopiesMs.toFixed(3),
    overHot: +(cpuPerFrameMs / threeHotMs).toFixed(2),
    overFrameCopies: +(cpuPerFrameMs / threeFrameCopiesMs).toFixed(2),
    poolReuse: +(reused / Math.max(taken, 1)).toFixed(4),
    peakRssMiB: +(peakRss / 1048576).toFixed(1),
    frameBytes,
  };
}

(async () => {
  const results = [];
  for (const scenario of scenarios) results.push(await run(scenario));
  console.table(results);
})();
