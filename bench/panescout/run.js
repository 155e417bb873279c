'use strict';
// panescout's event paths as a host gets them by default (the main run loop pumped by the event
// loop, no manual pumping):
//   - latency from a simulated change to its JavaScript callback, p50 and p99, per event type;
//   - scan time of getRunningAudioProcesses with 10, 100 and 1,000 audio processes;
//   - a one-second flood through the test hook: events delivered, peak memory, and the time a
//     stopWatchingAudioProcesses during a flood takes to return;
//   - 1,000 start/stop cycles of each watch: the world's live element, observer, listener and CF
//     object counts before and after.
//
//   BREVVO_OUT=<build>/out node bench/panescout/run.js [samples]
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const panescout = require(path.join(outDir(), 'panescout.node'));
const samples = Number(process.argv[2]) || 500;

const now = () => process.hrtime.bigint();
const micros = (ns) => Number(ns) / 1000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// The callback resolves the promise of the change that is waited for.
function latencyProbe() {
  let pending = null;
  return {
    callback: () => { if (pending) { const p = pending; pending = null; p(now()); } },
    async measure(change) {
      const arrived = new Promise((resolve) => { pending = resolve; });
      const start = now();
      change();
      return micros((await arrived) - start);
    },
  };
}

async function latencies() {
  host.reset();
  host.permissions.set({ accessibility: true });
  const NOTES = 42, MAIL = 43, ZOOM = 44;
  host.apps.add({ pid: NOTES, name: 'Notes' });
  host.apps.add({ pid: MAIL, name: 'Mail' });
  host.apps.add({ pid: ZOOM, name: 'zoom.us' });
  host.windows.add({ pid: NOTES, owner: 'Notes', bounds: [100, 100, 400, 300] });
  const notes = host.ax.addWindow(NOTES, { frame: [100, 100, 400, 300], title: 'note' });
  const meeting = host.ax.addWindow(ZOOM, { frame: [0, 0, 800, 600], title: 'Zoom Meeting' });
  host.ax.focusWindow(notes);

  const probe = latencyProbe();
  panescout.setEventCallback(probe.callback);
  panescout.startObservingPID(NOTES);
  const rows = [];
  const run = async (type, change) => {
    const values = [];
    for (let i = 0; i < samples; ++i) values.push(await probe.measure(() => change(i)));
    rows.push({ event: type, p50_us: percentile(values, 50).toFixed(1), p99_us: percentile(values, 99).toFixed(1) });
  };
  await run('focus', () => host.ax.focusWindow(notes));
  await run('moved', (i) => host.ax.setFrame(notes, [101 + (i % 2), 100, 400, 300]));
  await run('resized', (i) => host.ax.setFrame(notes, [101, 100, 401 + (i % 2), 300]));
  panescout.startGlobalFocusObserver();
  await run('app-activated', (i) => host.apps.setFrontmost(i % 2 ? NOTES : MAIL));
  panescout.stopGlobalFocusObserver();

  const titles = latencyProbe();
  panescout.watchCallAppTitles(['zoom'], titles.callback);
  const titleValues = [];
  for (let i = 0; i < samples; ++i) titleValues.push(await titles.measure(() => host.ax.setTitle(meeting, `t${i}`)));
  rows.push({ event: 'call-app-titles', p50_us: percentile(titleValues, 50).toFixed(1), p99_us: percentile(titleValues, 99).toFixed(1) });
  panescout.stopWatchingCallAppTitles();

  const audio = latencyProbe();
  host.audioClients.start({ pid: 7001, name: 'Music', output: true });
  panescout.watchAudioProcesses(audio.callback);
  const audioValues = [];
  for (let i = 0; i < samples; ++i)
    audioValues.push(await audio.measure(() => host.audioClients.setRunning(7001, { output: true, input: i % 2 === 0 })));
  rows.push({ event: 'audio-processes', p50_us: percentile(audioValues, 50).toFixed(1), p99_us: percentile(audioValues, 99).toFixed(1) });
  panescout.stopWatchingAudioProcesses();
  return rows;
}

function scanTimes() {
  const rows = [];
  for (const count of [10, 100, 1000]) {
    host.reset();
    for (let i = 0; i < count; ++i)
      host.audioClients.start({ pid: 100000 + i, name: `client ${i}`, output: true, input: i % 3 === 0 });
    const values = [];
    const rounds = count >= 1000 ? 30 : 200;
    for (let i = 0; i < rounds; ++i) {
      const start = now();
      const listed = panescout.getRunningAudioProcesses();
      values.push(micros(now() - start));
      if (listed.length !== count) throw new Error(`scan listed ${listed.length} of ${count}`);
    }
    rows.push({ processes: count, p50_us: percentile(values, 50).toFixed(1), p99_us: percentile(values, 99).toFixed(1) });
  }
  return rows;
}

async function flood() {
  host.reset();
  for (let i = 0; i < 10; ++i) host.audioClients.start({ pid: 100000 + i, name: `client ${i}`, output: true });
  let delivered = 0;
  let peakRss = process.memoryUsage().rss;
  const baseRss = peakRss;
  panescout.watchAudioProcesses(() => { ++delivered; });
  panescout.__testFloodAudioProcessChanges(1000);
  const sampler = setInterval(() => { peakRss = Math.max(peakRss, process.memoryUsage().rss); }, 10);
  await sleep(1100);
  clearInterval(sampler);
  panescout.stopWatchingAudioProcesses();

  const stops = [];
  for (let i = 0; i < 20; ++i) {
    panescout.watchAudioProcesses(() => {});
    panescout.__testFloodAudioProcessChanges(200);
    await sleep(20);
    const start = now();
    panescout.stopWatchingAudioProcesses();
    stops.push(micros(now() - start));
    await sleep(200);
  }
  return {
    delivered_in_1s: delivered,
    emissions_possible_in_1s: 5000,
    peak_rss_growth_MiB: ((peakRss - baseRss) / 1048576).toFixed(1),
    stop_during_flood_p50_us: percentile(stops, 50).toFixed(1),
    stop_during_flood_max_us: Math.max(...stops).toFixed(1),
  };
}

async function cycles() {
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: 42, name: 'zoom.us', frontmost: true });
  const window = host.ax.addWindow(42, { frame: [0, 0, 100, 100], title: 'Meeting' });
  host.ax.focusWindow(window);
  host.audioClients.start({ pid: 7001, name: 'Music', output: true });
  const mic = host.audio.addDevice({ uid: 'mic', name: 'Mic', inputChannels: [1] });
  host.audio.setDefaultInput(mic);
  panescout.setEventCallback(() => {});
  await sleep(20);
  const counts = () => ({
    axObservers: host.ax.observerCount(), axRegistrations: host.ax.registrationCount(),
    axElements: host.ax.liveCount(), cfObjects: host.cfLiveCount(), audioListeners: host.audio.counts().listeners,
  });
  const before = counts();
  for (let i = 0; i < 1000; ++i) {
    panescout.startObservingPID(42);
    panescout.stopObservingPID(42);
    panescout.startGlobalFocusObserver();
    panescout.stopGlobalFocusObserver();
    panescout.watchCallAppTitles(['zoom'], () => {});
    panescout.stopWatchingCallAppTitles();
    panescout.watchAudioProcesses(() => {});
    panescout.stopWatchingAudioProcesses();
  }
  await sleep(50);
  const after = counts();
  return Object.keys(before).map((key) => ({ count: key, before: before[key], after: after[key], unchanged: before[key] === after[key] }));
}

(async () => {
  console.log(`panescout events, ${samples} samples per type, change to callback:`);
  console.table(await latencies());
  console.log('getRunningAudioProcesses scan time:');
  console.table(scanTimes());
  console.log('one-second flood (an emission every 200 us at most):');
  console.table([await flood()]);
  console.log('1,000 start/stop cycles of each watch:');
  console.table(await cycles());
})();
