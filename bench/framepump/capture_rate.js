'use strict';
// framepump under load: a simulated display or window captured for a few seconds at its frame
// rate. For the warm-up (the first second: fresh pools, fresh memory) and the steady phase after
// it, apart, reports frames delivered to JavaScript per second, process CPU time per frame, the
// JavaScript thread's busy time per frame, minor page faults per frame, the pool's reuse ratio and
// peak memory, next to the cost of the copies a frame needs measured as memcpy-speed Buffer copies
// of the frame in the same run.
//
//   BREVVO_OUT=<build>/out node bench/framepump/capture_rate.js [seconds]
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { outDir } = require('../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const framepump = require(path.join(outDir(), 'framepump.node'));
const seconds = Number(process.argv[2]) || 5;
const WARM_UP_MS = 1000;

const scenarios = [
  // A 1920x1080 display at scale 1: frames of the same size, drawn by copying rows.
  { name: '1920x1080 display @ 60', display: { width: 1920, height: 1080, scale: 1 }, frameRate: 60,
    options: { width: 1920, height: 1080 } },
  // A 3840x2160-pixel display (1920x1080 points at scale 2): the size rule (at most 2000 a side)
  // scales every frame down to 1920x1080.
  { name: '4K display scaled to 1080p @ 30', display: { width: 1920, height: 1080, scale: 2 }, frameRate: 30,
    options: { width: 1920, height: 1080 } },
  // Real 3840x2160 frames: a window capture started before its window could be measured takes the
  // options' size as given, and the window's 3840x2160-pixel image fills it.
  { name: '3840x2160 frames @ 30', display: { width: 3840, height: 2160, scale: 1 }, frameRate: 30,
    options: { width: 3840, height: 2160 }, blindWindow: { bounds: [0, 0, 3840, 2160] } },
];

// Nanoseconds for one copy of `bytes` between two buffers that stay in cache: the bare memcpy.
function hotMemcpyNs(bytes) {
  const a = Buffer.alloc(bytes, 1), b = Buffer.alloc(bytes);
  for (let i = 0; i < 5; ++i) a.copy(b);
  const rounds = 20, start = process.hrtime.bigint();
  for (let i = 0; i < rounds; ++i) a.copy(b);
  return Number(process.hrtime.bigint() - start) / rounds;
}

// What the process has spent so far: CPU, the JavaScript thread's busy time, minor faults.
function sample() {
  return { at: performance.now(), cpu: process.cpuUsage(), elu: performance.eventLoopUtilization(),
    faults: process.resourceUsage().minorPageFault, pool: framepump.getBufferPoolStats() };
}

function phase(name, from, to, frames, frameBytes) {
  const cpuMs = (to.cpu.user - from.cpu.user + to.cpu.system - from.cpu.system) / 1000;
  const jsBusyMs = performance.eventLoopUtilization(to.elu, from.elu).active;
  const taken = (p) => p.totalAllocated + p.totalReused;
  const n = Math.max(frames, 1);
  return {
    phase: name,
    framesPerSecond: +(frames / ((to.at - from.at) / 1000)).toFixed(1),
    cpuPerFrameMs: +(cpuMs / n).toFixed(3),
    jsThreadPerFrameMs: +(jsBusyMs / n).toFixed(3),
    minorFaultsPerFrame: +((to.faults - from.faults) / n).toFixed(1),
    faultPagesPerFrameBytes: +(((to.faults - from.faults) / n) / Math.max(frameBytes / 4096, 1)).toFixed(3),
    poolReuse: +((to.pool.totalReused - from.pool.totalReused) / Math.max(taken(to.pool) - taken(from.pool), 1)).toFixed(3),
  };
}

async function run(scenario) {
  host.reset();
  host.permissions.set({ screenRecording: true });
  const display = host.displays.add(scenario.display);
  host.windows.add({ pid: 1, owner: 'Desk', bounds: [0, 0, 1920, 1080], desktopElement: true, layer: -100 });
  host.windows.add({ pid: 2, owner: 'Editor', bounds: [100, 80, 1200, 800] });
  host.windows.add({ pid: 3, owner: 'Chat', bounds: [900, 400, 700, 500] });
  host.mouse.set(500, 500);
  const blindId = 4242;

  let frames = 0, frameBytes = 0, width = 0, height = 0, peakRss = 0;
  let warmUpEnd = null, framesAtWarmUpEnd = 0;
  const target = scenario.blindWindow ? { windowId: blindId } : { displayId: display };
  const stream = new framepump.CoreGraphicsStream({
    ...target, frameRate: scenario.frameRate, ...scenario.options,
    onFrame: (buffer, w, h) => { ++frames; frameBytes = buffer.length; width = w; height = h; },
  });
  const start = sample();
  stream.start();
  if (scenario.blindWindow) host.windows.add({ id: blindId, pid: 5, owner: 'Big', bounds: scenario.blindWindow.bounds });
  const sampler = setInterval(() => {
    peakRss = Math.max(peakRss, process.memoryUsage().rss);
    if (!warmUpEnd && performance.now() - start.at >= WARM_UP_MS) { warmUpEnd = sample(); framesAtWarmUpEnd = frames; }
  }, 20);
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const end = sample();
  const framesAtEnd = frames;
  stream.stop();
  clearInterval(sampler);
  const hotMs = hotMemcpyNs(frameBytes) / 1e6;
  const common = { scenario: scenario.name, frame: `${width}x${height}`, target: scenario.frameRate,
    oneHotCopyMs: +hotMs.toFixed(3), peakRssMiB: +(peakRss / 1048576).toFixed(1) };
  return [
    { ...common, ...phase('warm-up', start, warmUpEnd, framesAtWarmUpEnd, frameBytes) },
    { ...common, ...phase('steady', warmUpEnd, end, framesAtEnd - framesAtWarmUpEnd, frameBytes) },
  ];
}

(async () => {
  const results = [];
  for (const scenario of scenarios) results.push(...(await run(scenario)));
  console.table(results);
})();
