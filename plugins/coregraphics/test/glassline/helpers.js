'use strict';
// Shared set-up for glassline's tests: the simulated Mac (macsim_host.node) and the addon.
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { outDir } = require('../../../../scripts/testing/out-dir.js');
const { sleep, waitFor } = require('../../../../scripts/testing/wait-for.js');

const hostPath = path.join(outDir(), 'macsim_host.node');
const glasslinePath = path.join(outDir(), 'glassline.node');
const host = require(hostPath);
const glassline = require(glasslinePath);

// Destroying any stream sets the process-wide shutdown flag, so every stream a test makes stays
// referenced until the process ends: a collection in the middle of a later test would silence it.
const keptStreams = [];

// A fresh machine: one 1920x1080 main display at `scale`, screen recording granted, flag cleared.
function freshWorld({ scale = 1, screenRecording = true } = {}) {
  host.reset();
  glassline.setGlobalShutdownFlag(false);
  const display = host.displays.add({ width: 1920, height: 1080, scale });
  host.permissions.set({ screenRecording, accessibility: true });
  return display;
}

function addWindow(bounds, extra = {}) {
  return host.windows.add({ pid: 42, owner: 'Notes', title: 'notes', bounds, ...extra });
}

// A stream whose callbacks record every call in `log` (frames with a copy of their bytes).
function recordingStream(options, { keepBuffers = false } = {}) {
  const log = [];
  const stream = new glassline.GlassLine({
    onStart: () => log.push({ type: 'start' }),
    onStop: (error) => log.push({ type: 'stop', error }),
    onFrame: (buffer, width, height, stride, nativeWidth, nativeHeight) =>
      log.push({ type: 'frame', buffer: keepBuffers ? buffer : null, bytes: Buffer.from(buffer.subarray(0, width * height * 1.5)),
        width, height, stride, nativeWidth, nativeHeight }),
    width: 0,
    height: 0,
    frameRate: 60,
    ...options,
  });
  keptStreams.push(stream);
  const of = (type) => log.filter((entry) => entry.type === type);
  return { stream, log, of };
}

// Runs `source` in a child Node process with the host and the addon paths as HOST and GLASSLINE.
function runChild(source, { args = [], timeout = 30000 } = {}) {
  const prelude = `const HOST = ${JSON.stringify(hostPath)}; const GLASSLINE = ${JSON.stringify(glasslinePath)};\n`;
  return spawnSync(process.execPath, [...args, '-e', prelude + source], { encoding: 'utf8', timeout });
}

module.exports = { host, glassline, sleep, waitFor, freshWorld, addWindow, recordingStream, runChild };
