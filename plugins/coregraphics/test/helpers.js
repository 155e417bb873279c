'use strict';
// Shared set-up for framepump's tests: the simulated Mac (macsim_host.node) and the addon.
const path = require('node:path');
const { outDir } = require('../../../scripts/testing/out-dir.js');
const { sleep, waitFor } = require('../../../scripts/testing/wait-for.js');

const host = require(path.join(outDir(), 'macsim_host.node'));
const framepump = require(path.join(outDir(), 'framepump.node'));

// A fresh machine: one 1920x1080 main display at `scale`, both permissions granted.
function freshWorld({ scale = 2, screenRecording = true, accessibility = true } = {}) {
  host.reset();
  framepump.setGlobalShutdownFlag(false);
  const display = host.displays.add({ width: 1920, height: 1080, scale });
  host.permissions.set({ screenRecording, accessibility });
  host.mouse.set(5000, 5000);  // off every display unless a test moves it
  return display;
}

// A stream whose callbacks record every call in `log` (frames as plain objects).
function recordingStream(options) {
  const log = [];
  const stream = new framepump.CoreGraphicsStream({
    onStart: () => log.push({ type: 'start' }),
    onStop: (...args) => log.push({ type: 'stop', args }),
    onFrame: (buffer, width, height, stride, nativeWidth, nativeHeight) =>
      log.push({ type: 'frame', buffer, width, height, stride, nativeWidth, nativeHeight }),
    onStatus: (word) => log.push({ type: 'status', word }),
    onError: (error) => log.push({ type: 'error', error }),
    ...options,
  });
  const of = (type) => log.filter((entry) => entry.type === type);
  return { stream, log, of };
}

// Captures until `count` frames arrived, stops, and returns the recording.
async function captureFrames(options, count = 2) {
  const recording = recordingStream(options);
  recording.stream.start();
  await waitFor(() => recording.of('frame').length >= count);
  recording.stream.stop();
  return recording;
}

function pixelAt(frame, x, y) {
  const offset = y * frame.stride + x * 4;
  return [frame.buffer[offset], frame.buffer[offset + 1], frame.buffer[offset + 2]];
}

// The colours of the four quadrant centres of a frame: top-left, top-right, bottom-left, bottom-right.
function quadrantCentres(frame) {
  const xs = [Math.floor(frame.width / 4), Math.floor((3 * frame.width) / 4)];
  const ys = [Math.floor(frame.height / 4), Math.floor((3 * frame.height) / 4)];
  return [pixelAt(frame, xs[0], ys[0]), pixelAt(frame, xs[1], ys[0]), pixelAt(frame, xs[0], ys[1]), pixelAt(frame, xs[1], ys[1])];
}

function windowQuadrants(windowId) {
  return [0, 1, 2, 3].map((q) => host.windows.quadrantColor(windowId, q));
}

module.exports = { host, framepump, sleep, waitFor, freshWorld, recordingStream, captureFrames, pixelAt, quadrantCentres, windowQuadrants };
