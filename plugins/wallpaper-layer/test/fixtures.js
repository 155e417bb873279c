'use strict';
// Test images and movies made with the installed tools (ffmpeg, heif-enc), once per process.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'deskanchor-fixtures-'));
const made = new Map();

function run(tool, args) {
  execFileSync(tool, args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

function once(name, make) {
  if (!made.has(name)) {
    const file = path.join(dir, name);
    make(file);
    made.set(name, fs.readFileSync(file));
  }
  return made.get(name);
}

const ffmpeg = (args) => run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);

const jpeg = (w, h) => once(`${w}x${h}.jpg`, (f) => ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${w}x${h}`, '-frames:v', '1', f]));

// `kind`: 'rgb' (8-bit), 'rgba' (half-transparent), 'rgb48' (16-bit).
function png(w, h, kind = 'rgb') {
  const filters = { rgb: [], rgba: ['-vf', 'format=rgba,geq=r=r(X\\,Y):g=g(X\\,Y):b=b(X\\,Y):a=128'], rgb48: ['-pix_fmt', 'rgb48be'] };
  return once(`${w}x${h}-${kind}.png`, (f) => ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${w}x${h}`, '-frames:v', '1', ...filters[kind], f]));
}

// HEIC through heif-enc: 8 or 10 bits, with alpha, with other colour primaries (H.273 code) when asked.
function heic(w, h, { bits = 8, alpha = false, primaries = 0 } = {}) {
  const kind = alpha ? 'rgba' : bits > 8 ? 'rgb48' : 'rgb';
  return once(`${w}x${h}-${bits}-${kind}-${primaries}.heic`, (f) => {
    png(w, h, kind);
    run('heif-enc', ['-q', '60', ...(bits > 8 ? ['-b', String(bits)] : []),
      ...(primaries ? ['--colour_primaries', String(primaries)] : []), '-o', f, path.join(dir, `${w}x${h}-${kind}.png`)]);
  });
}

// A short movie; `rotate` degrees of display rotation in its track header.
function movie(w, h, { codec = 'libx264', rotate = 0, name } = {}) {
  return once(name || `${w}x${h}-${codec}-${rotate}.mov`, (f) => {
    const plain = `${f}.plain.mov`;
    ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${w}x${h}:rate=25`, '-t', '0.4', '-c:v', codec, '-pix_fmt', 'yuv420p',
      ...(codec === 'libx265' ? ['-tag:v', 'hvc1', '-x265-params', 'log-level=error'] : []), plain]);
    // The display matrix is written when the stream is copied, not when it is encoded.
    ffmpeg(['-i', plain, '-c', 'copy', ...(rotate ? ['-metadata:s:v:0', `rotate=${rotate}`] : []), f]);
  });
}

// The size in a JPEG's frame header.
function jpegSize(buffer) {
  let i = 2;
  while (i + 9 < buffer.length) {
    if (buffer[i] !== 0xff) return null;
    const marker = buffer[i + 1];
    const length = buffer.readUInt16BE(i + 2);
    if (marker >= 0xc0 && marker <= 0xc2) return { width: buffer.readUInt16BE(i + 7), height: buffer.readUInt16BE(i + 5) };
    i += 2 + length;
  }
  return null;
}

// The HEIC with every 'ispe' (image spatial extent) box claiming width x height.
function withHeicSize(buffer, width, height) {
  const out = Buffer.from(buffer);
  for (let i = out.indexOf('ispe'); i >= 0; i = out.indexOf('ispe', i + 4)) {
    out.writeUInt32BE(width, i + 8);
    out.writeUInt32BE(height, i + 12);
  }
  return out;
}

module.exports = { dir, jpeg, png, heic, movie, jpegSize, withHeicSize };
