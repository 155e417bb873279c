'use strict';
// Streaming window capture on a simulated desktop: glassline streams one window of a Retina display
// as packed NV12 (a Y plane, then interleaved CbCr at half height); one frame is converted to RGB
// here and written as a PNG next to the other demo files.
const fs = require('node:fs');
const path = require('node:path');
const { pngFromRgbx } = require('./window_capture_demo.js');

// Packed NV12 (video range, BT.709) to RGBX rows of width x 4 bytes.
function rgbxFromNv12(buffer, width, height) {
  const out = Buffer.alloc(width * height * 4);
  const chroma = width * height;
  const clamp = (v) => (v < 0 ? 0 : v > 255 ? 255 : Math.round(v));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const luma = ((buffer[y * width + x] - 16) * 255) / 219;
      const pair = chroma + (y >> 1) * width + (x & ~1);
      const cb = ((buffer[pair] - 128) * 255) / 224;
      const cr = ((buffer[pair + 1] - 128) * 255) / 224;
      const o = (y * width + x) * 4;
      out[o] = clamp(luma + 1.5748 * cr);
      out[o + 1] = clamp(luma - 0.1873 * cb - 0.4681 * cr);
      out[o + 2] = clamp(luma + 1.8556 * cb);
      out[o + 3] = 255;
    }
  }
  return out;
}

module.exports = async function run({ outDir, buildOut }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const glassline = require(path.join(buildOut, 'glassline.node'));
  host.reset();
  glassline.setGlobalShutdownFlag(false);
  host.permissions.set({ screenRecording: true, accessibility: true });
  host.displays.add({ width: 1920, height: 1080, scale: 2 });
  const editor = host.windows.add({ pid: 501, owner: 'Editor', title: 'notes.txt', bounds: [120, 90, 800, 600], color: [40, 90, 200] });
  host.windows.add({ pid: 502, owner: 'Chat', title: 'Team', bounds: [700, 300, 600, 400], color: [200, 120, 40] });

  console.log(`Streaming window #${editor} (800 x 600 points, backing scale 2) within 1920 x 1080, 30 frames a second`);
  const events = [];
  let first = null;
  let frames = 0;
  const started = Date.now();
  const stopped = new Promise((resolve) => {
    const stream = new glassline.GlassLine({
      windowId: editor,
      width: 1920,
      height: 1080,
      frameRate: 30,
      onStart: () => events.push('start'),
      onStop: (error) => {
        events.push(error ? `stop ${error.code}: ${error.message}` : 'stop');
        resolve();
      },
      onFrame: (buffer, width, height, stride, nativeWidth, nativeHeight) => {
        // The Buffer is reused for the next frame: keep a copy of the frame's bytes.
        if (!first) first = { bytes: Buffer.from(buffer.subarray(0, width * height * 1.5)), bufferLength: buffer.length,
          width, height, stride, nativeWidth, nativeHeight };
        if (++frames === 15) stream.stop();
      },
    });
  });
  await stopped;
  const seconds = (Date.now() - started) / 1000;

  const f = first;
  console.log(`Frames received: ${frames} in ${seconds.toFixed(2)} s; each ${f.width} x ${f.height} NV12, stride ${f.stride}, ` +
    `native ${f.nativeWidth} x ${f.nativeHeight} points, in one reused Buffer of ${f.bufferLength} bytes`);
  console.log('Callbacks besides frames:', events.join(', '));

  fs.mkdirSync(outDir, { recursive: true });
  const file = path.join(outDir, 'glassline_frame.png');
  fs.writeFileSync(file, pngFromRgbx(rgbxFromNv12(f.bytes, f.width, f.height), f.width, f.height, f.width * 4));
  const centre = rgbxFromNv12(f.bytes, f.width, f.height).subarray(((f.height >> 2) * f.width + (f.width >> 2)) * 4);
  console.log(`Wrote ${file}: top-left quadrant decodes to ${JSON.stringify([...centre.subarray(0, 3)])}, ` +
    `window colour ${JSON.stringify(host.windows.quadrantColor(editor, 0))}`);
};

if (require.main === module) {
  const { outDir } = require('../scripts/testing/out-dir.js');
  module.exports({ outDir: path.resolve(__dirname, '..', 'build', 'demo-output'), buildOut: outDir() }).catch((error) => {
    console.error(error);
    process.exitCode = 1;
  });
}
