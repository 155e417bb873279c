'use strict';
// glassline under load, beside framepump in the same run: a simulated display streamed for a few
// seconds per scenario. Reports the frame rate held, CPU per frame split by thread (glassline's
// capture queue, the framework's frame thread, the JavaScript thread, the rest), then the buffers
// glassline creates over a long run with the memory it holds, and the time from stop() to onStop.
//
//   BREVVO_OUT=<build>/out node bench/glassline/stream_rate.js [seconds per scenario] [frames for the buffer run]
const fs = require('node:fs');
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const glassline = require(path.join(outDir(), 'glassline.node'));
const framepump = require(path.join(outDir(), 'framepump.node'));
const seconds = Number(process.argv[2]) || 5;
const bufferRunFrames = Number(process.argv[3]) || 10000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Destroying any stream sets glassline's process-wide shutdown flag, which silences every other
// stream: keep them all referenced, as a host that owns its streams would.
const keptStreams = [];

// Quiet the per-call lines both addons print; the figures go to standard output.
process.stderr.write = () => true;

const TICK_MS = 10;  // /proc reports thread CPU in clock ticks of 10 ms

function threadTimes() {
  const times = new Map();
  for (const tid of fs.readdirSync('/proc/self/task')) {
    try {
      const stat = fs.readFileSync(`/proc/self/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      times.set(tid, { name, ms: (Number(fields[11]) + Number(fields[12])) * TICK_MS });
    } catch { /* the thread ended */ }
  }
  return times;
}

function cpuByRole(before, after) {
  const roles = { captureQueue: 0, frameMaker: 0, javascript: 0, other: 0 };
  for (const [tid, { name, ms }] of after) {
    const spent = ms - (before.get(tid)?.ms ?? 0);
    if (String(process.pid) === tid) roles.javascript += spent;
    else if (name.startsWith('glassline.frame')) roles.captureQueue += spent;
    else if (name.startsWith('SCStream.frames')) roles.frameMaker += spent;
    else roles.other += spent;
  }
  return roles;
}

function freshDisplay(width, height) {
  host.reset();
  glassline.setGlobalShutdownFlag(false);
  host.permissions.set({ screenRecording: true, accessibility: true });
  const display = host.displays.add({ width, height, scale: 1 });
  host.windows.add({ pid: 2, owner: 'Editor', bounds: [100, 80, 1200, 800] });
  host.windows.add({ pid: 3, owner: 'Chat', bounds: [900, 400, 700, 500] });
  host.mouse.set(500, 500);
  return display;
}

async function measure(addon, display, frameRate, size) {
  let frames = 0, frameSize = '';
  const onFrame = (buffer, width, height) => { ++frames; frameSize = `${width}x${height}`; };
  const common = { displayId: display, frameRate, onFrame, onStart: () => {}, onStop: () => {} };
  let stream;
  if (addon === 'glassline') {
    stream = new glassline.GlassLine({ ...common, width: size[0], height: size[1] });
    keptStreams.push(stream);
  } else {
    stream = new framepump.CoreGraphicsStream({ ...common, width: size[0], height: size[1], onStatus: () => {}, onError: () => {} });
    stream.start();
  }
  await sleep(500);  // the first frames: lookup, start, first conversion
  const framesBefore = frames, threadsBefore = threadTimes(), cpuBefore = process.cpuUsage();
  const started = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  const cpu = process.cpuUsage(cpuBefore), roles = cpuByRole(threadsBefore, threadTimes());
  const counted = frames - framesBefore;
  stream.stop();
  await sleep(200);
  const perFrame = (ms) => +(ms / Math.max(counted, 1)).toFixed(3);
  return {
    addon, frameRate, frameSize,
    framesPerSecond: +(counted / elapsed).toFixed(1),
    cpuMsPerFrame: perFrame((cpu.user + cpu.system) / 1000),
    captureQueueMs: addon === 'glassline' ? perFrame(roles.captureQueue) : undefined,
    frameMakerMs: addon === 'glassline' ? perFrame(roles.frameMaker) : undefined,
    javascriptMs: perFrame(roles.javascript),
    otherThreadsMs: perFrame(roles.other),
  };
}

// Buffers glassline creates (Buffer identity changes seen by onFrame) over `count` frames of one
// size, with the resident memory at the start and end of the run.
async function bufferRun(count) {
  const display = freshDisplay(1920, 1080);
  let frames = 0, buffers = 0, last = null;
  const rss = [];
  const sampler = setInterval(() => rss.push(process.memoryUsage().rss), 1000);
  await new Promise((resolve) => {
    const stream = new glassline.GlassLine({
      displayId: display, width: 640, height: 360, frameRate: 119, onStart: () => {}, onStop: resolve,
      onFrame: (buffer) => {
        if (buffer !== last) { ++buffers; last = buffer; }
        if (++frames === count) stream.stop();
      },
    });
    keptStreams.push(stream);
  });
  clearInterval(sampler);
  const mb = (bytes) => +(bytes / 1048576).toFixed(1);
  return { frames, buffersCreated: buffers, rssFirstMb: mb(rss[0] ?? 0), rssLastMb: mb(rss.at(-1) ?? 0),
    rssPeakMb: mb(Math.max(...rss, 0)), seconds: rss.length };
}

// Milliseconds from stop() to onStop, after each stream's first frame.
async function stopLatency(rounds) {
  const windowId = (freshDisplay(1920, 1080), host.windows.add({ pid: 9, owner: 'Small', bounds: [0, 0, 320, 240] }));
  const samples = [];
  for (let i = 0; i < rounds; ++i) {
    await new Promise((resolve) => {
      let stoppedAt = 0;
      const stream = new glassline.GlassLine({
        windowId, width: 0, height: 0, frameRate: 60, onStart: () => {},
        onFrame: () => { if (!stoppedAt) { stoppedAt = process.hrtime.bigint(); stream.stop(); } },
        onStop: () => { samples.push(Number(process.hrtime.bigint() - stoppedAt) / 1e6); resolve(); },
      });
      keptStreams.push(stream);
    });
  }
  samples.sort((a, b) => a - b);
  const at = (q) => +samples[Math.min(samples.length - 1, Math.floor(q * samples.length))].toFixed(3);
  return { rounds, p50Ms: at(0.5), p99Ms: at(0.99), maxMs: +samples.at(-1).toFixed(3) };
}

async function main() {
  const rows = [];
  for (const [width, height] of [[1920, 1080], [3840, 2160]]) {
    for (const frameRate of [30, 60]) {
      for (const addon of ['glassline', 'framepump']) {
        const display = freshDisplay(width, height);
        rows.push({ display: `${width}x${height}`, ...(await measure(addon, display, frameRate, [width, height])) });
      }
    }
  }
  console.table(rows);
  console.log('Buffers over a long run:', await bufferRun(bufferRunFrames));
  console.log('stop() to onStop:', await stopLatency(200));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
