'use strict';
// deskanchor's decoding measured beside the tools a user would otherwise run, each case in a fresh
// child process so that its peak memory (maximum resident set) is its own:
//   - a 6000 x 4000 HEIC wallpaper to a JPEG of at most 2880 px, beside heif-convert;
//   - a 6000 x 4000 JPEG thumbnail decoded at DCT scale, beside the full-size decode;
//   - the first frame of a 4K HEVC .mov, beside ffmpeg -frames:v 1;
//   - refusing a 60,000 x 60,000 header (JPEG, PNG, HEIC);
//   - the JavaScript thread's event-loop delay while four decodes run at once (must stay < 5 ms).
//
//   BREVVO_OUT=<build>/out node bench/deskanchor/run.js
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync, execFileSync } = require('node:child_process');
const { outDir } = require('../../scripts/testing/out-dir.js');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'deskanchor-bench-'));
const file = (name) => path.join(work, name);
const ffmpeg = (...args) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);

function makeInputs() {
  ffmpeg('-f', 'lavfi', '-i', 'testsrc2=size=6000x4000', '-frames:v', '1', file('6000x4000.png'));
  execFileSync('heif-enc', ['-q', '80', '-o', file('6000x4000.heic'), file('6000x4000.png')], { stdio: 'ignore' });
  ffmpeg('-i', file('6000x4000.png'), '-q:v', '2', file('6000x4000.jpg'));
  ffmpeg('-f', 'lavfi', '-i', 'testsrc2=size=3840x2160:rate=30', '-t', '2', '-c:v', 'libx265', '-tag:v', 'hvc1',
    '-x265-params', 'log-level=error', '-pix_fmt', 'yuv420p', file('4k-hevc.mov'));
  const jpeg = Buffer.from(fs.readFileSync(file('6000x4000.jpg')).subarray(0, 4096));
  const sof = jpeg.indexOf(Buffer.from([0xff, 0xc0]));
  jpeg.writeUInt16BE(60000, sof + 5);
  jpeg.writeUInt16BE(60000, sof + 7);
  fs.writeFileSync(file('huge.jpg'), jpeg);
  const png = Buffer.alloc(33);
  Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex').copy(png);
  png.writeUInt32BE(60000, 16);
  png.writeUInt32BE(60000, 20);
  png.writeUInt8(8, 24);
  png.writeUInt8(6, 25);
  fs.writeFileSync(file('huge.png'), Buffer.concat([png, Buffer.alloc(64)]));
  const heic = Buffer.from(fs.readFileSync(file('6000x4000.heic')));
  for (let i = heic.indexOf('ispe'); i >= 0; i = heic.indexOf('ispe', i + 4)) {
    heic.writeUInt32BE(60000, i + 8);
    heic.writeUInt32BE(60000, i + 12);
  }
  fs.writeFileSync(file('huge.heic'), heic);
}

// One decode per fresh Node process (screens as given), `runs` times: the best time, and the
// highest peak memory of a single decode (decodes in one process would run on different pool
// threads, each with its own allocator arena, and add up).
function ours(input, screens, runs = 3) {
  const script = `
    const host = require(${JSON.stringify(path.join(outDir(), 'macsim_host.node'))});
    const d = require(${JSON.stringify(path.join(outDir(), 'deskanchor.node'))});
    host.setRoot('');
    for (const s of ${JSON.stringify(screens)}) host.displays.add(s);
    const keep = setInterval(() => {}, 1000);
    const t = process.hrtime.bigint();
    d.decodeWallpaperStillAsync(${JSON.stringify(input)}).then((out) => {
      const ms = Number(process.hrtime.bigint() - t) / 1e6;
      clearInterval(keep);
      console.log(JSON.stringify({ ms, bytes: out ? out.length : 0, maxRssKb: process.resourceUsage().maxRSS }));
    });`;
  const idle = JSON.parse(spawnSync(process.execPath, ['-e', `require(${JSON.stringify(path.join(outDir(), 'deskanchor.node'))});
    console.log(JSON.stringify(process.resourceUsage().maxRSS))`], { encoding: 'utf8' }).stdout);
  let best = { ms: Infinity, bytes: 0, maxRssKb: 0 };
  let peak = 0;
  for (let i = 0; i < runs; ++i) {
    const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
    if (run.status !== 0) throw new Error(run.stderr);
    const result = JSON.parse(run.stdout);
    peak = Math.max(peak, result.maxRssKb);
    if (result.ms < best.ms) best = result;
  }
  return { ms: best.ms, bytes: best.bytes, maxRssKb: peak, extraRssKb: peak - idle };
}

// Wall time and peak memory of an external command through /usr/bin/time.
function tool(command, args, runs = 3) {
  let best = Infinity;
  let rss = 0;
  for (let i = 0; i < runs; ++i) {
    const run = spawnSync('/usr/bin/time', ['-f', '%e %M', command, ...args], { encoding: 'utf8' });
    const [seconds, kb] = run.stderr.trim().split('\n').pop().split(' ').map(Number);
    best = Math.min(best, seconds * 1000);
    rss = Math.max(rss, kb);
  }
  return { ms: best, maxRssKb: rss };
}

function eventLoopLag() {
  const script = `
    const { monitorEventLoopDelay } = require('node:perf_hooks');
    const host = require(${JSON.stringify(path.join(outDir(), 'macsim_host.node'))});
    const d = require(${JSON.stringify(path.join(outDir(), 'deskanchor.node'))});
    host.setRoot('');
    host.displays.add({ width: 1440, height: 900, scale: 2 });
    const h = monitorEventLoopDelay({ resolution: 1 });
    h.enable();
    const t = process.hrtime.bigint();
    Promise.all([${JSON.stringify(file('6000x4000.heic'))}, ${JSON.stringify(file('6000x4000.jpg'))},
                 ${JSON.stringify(file('4k-hevc.mov'))}, ${JSON.stringify(file('6000x4000.heic'))}]
      .map((p) => d.decodeWallpaperStillAsync(p))).then((all) => {
      h.disable();
      console.log(JSON.stringify({ ms: Number(process.hrtime.bigint() - t) / 1e6, ok: all.every(Boolean),
        maxLagMs: h.max / 1e6, p99LagMs: h.percentile(99) / 1e6 }));
    });
    setInterval(() => {}, 1000).unref();
    const keep = setInterval(() => {}, 1000);
    setTimeout(() => clearInterval(keep), 60000).unref();
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  return JSON.parse(run.stdout.trim().split('\n')[0]);
}

const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
console.log(`inputs in ${work} (cores: ${os.cpus().length})`);
makeInputs();
const retina = [{ width: 1440, height: 900, scale: 2 }];

const heic = ours(file('6000x4000.heic'), retina);
const heifConvert = tool('heif-convert', ['-q', '90', file('6000x4000.heic'), file('heif-convert.jpg')]);
console.log(`HEIC 6000x4000 -> JPEG <= 2880 px: deskanchor ${heic.ms.toFixed(0)} ms, peak ${mb(heic.maxRssKb)} ` +
  `(+${mb(heic.extraRssKb)} over an idle node); heif-convert (full size) ${heifConvert.ms.toFixed(0)} ms, peak ${mb(heifConvert.maxRssKb)}`);

const scaled = ours(file('6000x4000.jpg'), retina);
const full = ours(file('6000x4000.jpg'), [{ width: 6000, height: 4000, scale: 1 }]);
console.log(`JPEG 6000x4000: DCT-scaled thumbnail <= 2880 px ${scaled.ms.toFixed(0)} ms, peak ${mb(scaled.maxRssKb)}; ` +
  `full-size decode ${full.ms.toFixed(0)} ms, peak ${mb(full.maxRssKb)}`);

const movie = ours(file('4k-hevc.mov'), retina);
const movieFull = ours(file('4k-hevc.mov'), [{ width: 3840, height: 2160, scale: 1 }]);
const ff = tool('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', file('4k-hevc.mov'), '-frames:v', '1', file('ffmpeg.jpg')]);
console.log(`first frame of 4K HEVC .mov: deskanchor ${movie.ms.toFixed(0)} ms (to 2880 px), ${movieFull.ms.toFixed(0)} ms (full 3840), ` +
  `peak ${mb(movieFull.maxRssKb)}; ffmpeg -frames:v 1 ${ff.ms.toFixed(0)} ms, peak ${mb(ff.maxRssKb)}`);

for (const name of ['huge.jpg', 'huge.png', 'huge.heic']) {
  const r = ours(file(name), retina, 5);
  console.log(`refusing a 60000x60000 ${name.split('.')[1].toUpperCase()} header: ${r.ms.toFixed(2)} ms, result ${r.bytes ? 'image' : 'null'}, ` +
    `peak ${mb(r.maxRssKb)} (+${mb(r.extraRssKb)} over an idle node)`);
}

const lag = eventLoopLag();
console.log(`four decodes at once (2 HEIC, JPEG, HEVC .mov): ${lag.ms.toFixed(0)} ms, all ok: ${lag.ok}; ` +
  `event-loop delay max ${lag.maxLagMs.toFixed(2)} ms, p99 ${lag.p99LagMs.toFixed(2)} ms (limit 5 ms)`);
fs.rmSync(work, { recursive: true, force: true });
