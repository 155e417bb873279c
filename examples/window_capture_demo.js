'use strict';
// Polling window capture on a simulated desktop: a Retina display, two windows, framepump capturing
// one of them; one frame is written as a PNG (encoded here with zlib) next to the other demo files.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

// A CRC-32 table for PNG chunk checksums.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// An RGB PNG from RGBX rows of `stride` bytes.
function pngFromRgbx(buffer, width, height, stride) {
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; ++y) {
    const row = y * (1 + width * 3);
    raw[row] = 0;  // no filter
    for (let x = 0; x < width; ++x) {
      const src = y * stride + x * 4, dst = row + 1 + x * 3;
      raw[dst] = buffer[src];
      raw[dst + 1] = buffer[src + 1];
      raw[dst + 2] = buffer[src + 2];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // truecolour
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

module.exports = async function run({ outDir, buildOut }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const framepump = require(path.join(buildOut, 'framepump.node'));
  host.reset();
  host.permissions.set({ screenRecording: true, accessibility: true });
  host.displays.add({ width: 1920, height: 1080, scale: 2 });
  const editor = host.windows.add({ pid: 501, owner: 'Editor', title: 'notes.txt', bounds: [120, 90, 800, 600], color: [40, 90, 200] });
  host.windows.add({ pid: 502, owner: 'Chat', title: 'Team', bounds: [700, 300, 600, 400], color: [200, 120, 40] });

  console.log('Screen-recording permission:', framepump.hasScreenRecordingPermission());
  console.log(`Capturing window #${editor} (800 x 600 points on a display of backing scale 2) at 30 frames a second`);

  const events = [];
  let firstFrame = null;
  let frameCount = 0;
  const stream = new framepump.CoreGraphicsStream({
    windowId: editor,
    frameRate: 30,
    onStart: () => events.push('start'),
    onStop: () => events.push('stop'),
    onStatus: (word) => events.push(word),
    onError: (error) => events.push(`error ${error.code}: ${error.message}`),
    onFrame: (buffer, width, height, stride, nativeWidth, nativeHeight) => {
      ++frameCount;
      if (!firstFrame) firstFrame = { buffer, width, height, stride, nativeWidth, nativeHeight };
    },
  });
  stream.start();
  await new Promise((resolve) => setTimeout(resolve, 300));

  // The window goes away for a moment: the stream pauses, and resumes when it is back.
  host.windows.update(editor, { onScreen: false });
  await new Promise((resolve) => setTimeout(resolve, 150));
  host.windows.update(editor, { onScreen: true });
  await new Promise((resolve) => setTimeout(resolve, 150));
  stream.stop();
  await new Promise((resolve) => setTimeout(resolve, 50));

  const f = firstFrame;
  console.log(`Frames received: ${frameCount}; each ${f.width} x ${f.height} RGBX, stride ${f.stride}, native ${f.nativeWidth} x ${f.nativeHeight} points`);
  console.log('Callbacks besides frames:', events.join(', '));
  const stats = framepump.getBufferPoolStats();
  console.log(`Buffer pool: ${stats.totalAllocated} allocated, ${stats.totalReused} reused, ${stats.totalPooled} idle in ${stats.activePools} size class(es)`);

  fs.mkdirSync(outDir, { recursive: true });
  const file = path.join(outDir, 'window_capture_frame.png');
  fs.writeFileSync(file, pngFromRgbx(f.buffer, f.width, f.height, f.stride));
  console.log(`Wrote ${file}: the window's four quadrants, top-left ${JSON.stringify(host.windows.quadrantColor(editor, 0))}`);
};

if (require.main === module) {
  const { outDir } = require('../scripts/testing/out-dir.js');
  module.exports({ outDir: path.resolve(__dirname, '..', 'build', 'demo-output'), buildOut: outDir() }).catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
}

module.exports.pngFromRgbx = pngFromRgbx;
