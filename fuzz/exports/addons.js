'use strict';
// The addons the fuzzer calls, each with the option keys its constructors read and a simulated
// desktop to act on, so that calls reach past argument checks into live windows and devices.
const fs = require('node:fs');
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');

const CALLBACK_KEYS = ['onStart', 'onStop', 'onFrame', 'onStatus', 'onError'];

const ADDONS = {
  sonalith: {
    file: 'sonalith.node',
    keys: ['sampleRate', 'channels', 'frameSamples', 'implementation', 'strength', 'echoPathStrength',
      'enabled', 'highpass', 'transient', 'denoise', 'voice', 'gate', 'pitch', 'formant', 'releaseMs',
      'ceilingDb', 'level', 'mode', 'floor', 'duckDb'],
  },
  framepump: {
    file: 'framepump.node',
    keys: ['width', 'height', 'frameRate', 'windowId', 'displayId', 'showCursor', 'pixelFormat', ...CALLBACK_KEYS],
  },
  glassline: {
    file: 'glassline.node',
    keys: ['width', 'height', 'frameRate', 'windowId', 'displayId', 'showCursor', 'captureType',
      'excludeCurrentApp', ...CALLBACK_KEYS],
  },
  panescout: {
    file: 'panescout.node',
    keys: ['pid', 'name', 'title'],
    // Work in proportion to the argument by design: a burst of 2^31 events is a long loop, not a
    // hang, so counts are bounded here.
    countLimits: { __testEnqueueAudioBurst: 1000 },
  },
  deskanchor: { file: 'deskanchor.node', keys: ['displayId', 'path', 'level'] },
  pointerscope: { file: 'pointerscope.node', keys: [] },
};

function addonPath(name) {
  return path.join(outDir(), ADDONS[name].file);
}

function builtAddons() {
  return Object.keys(ADDONS).filter((name) => fs.existsSync(addonPath(name)));
}

// A desktop with two displays, a few applications and windows, and every permission granted.
// Returns ids a call can name, so that some calls act on things that exist.
function simulatedDesktop(host) {
  host.reset();
  host.permissions.set({ screenRecording: true, accessibility: true });
  const ids = [];
  const displays = [host.displays.add({ width: 1920, height: 1080, scale: 2 }),
    host.displays.add({ width: 1280, height: 800, scale: 1 })];
  for (const display of displays) if (typeof display === 'number') ids.push(display);
  const apps = [[4242, 'Notes', 'com.example.notes'], [4343, 'zoom.us', 'us.zoom.xos']];
  for (const [pid, name, bundleId] of apps) {
    host.apps.add({ pid, name, bundleId, frontmost: pid === 4242 });
    ids.push(pid);
  }
  const windows = [[4242, 'Notes', 'Doc', [100, 50, 800, 600]], [4343, 'zoom.us', 'Zoom Meeting', [0, 0, 1280, 720]]];
  for (const [pid, owner, title, bounds] of windows) {
    const id = host.windows.add({ pid, owner, title, bounds });
    if (typeof id === 'number') ids.push(id);
  }
  return ids;
}

module.exports = { ADDONS, addonPath, builtAddons, simulatedDesktop };
