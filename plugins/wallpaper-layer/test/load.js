'use strict';
// Loads the simulated platform's host controls and deskanchor from the build output, and makes a
// fresh simulated Mac over a temporary file-system root.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { outDir } = require('../../../scripts/testing/out-dir.js');
const { waitFor, settled } = require('../../../scripts/testing/wait-for.js');

const hostPath = path.join(outDir(), 'macsim_host.node');
const addonPath = path.join(outDir(), 'deskanchor.node');
const host = require(hostPath);
const deskanchor = require(addonPath);

const HOME = '/Users/brevvo';  // the simulated user's home
const STORE = `${HOME}/Library/Application Support/com.apple.wallpaper/Store/Index.plist`;

// An empty world whose "/" is a new temporary folder; returns helpers to fill it.
function freshMac() {
  host.reset();
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'deskanchor-'));
  host.setRoot(root);
  const real = (macPath) => path.join(root, macPath.replace(/^~/, HOME));
  const write = (macPath, contents) => {
    fs.mkdirSync(path.dirname(real(macPath)), { recursive: true });
    fs.writeFileSync(real(macPath), contents);
    return macPath;
  };
  return { root, real, write };
}

// Runs `source` in a Worker (it posts a message once its call is made), waits until that call is
// held at `fault`, terminates the Worker there, then lets the held call go on.
async function endWorkerWhileHeld(fault, source) {
  const worker = new Worker(source, { eval: true });
  await new Promise((resolve) => worker.once('message', resolve));
  await waitFor(() => host.faults.held(fault) >= 1);
  await worker.terminate();
  host.faults.release(fault);
}

// A host window whose content view handle is an 8-byte Buffer.
function hostWindow(bounds = [0, 0, 800, 600], extra = {}) {
  return host.desktop.addHostWindow({ bounds, ...extra });
}

module.exports = {
  host, deskanchor, hostPath, addonPath, freshMac, hostWindow, settled, endWorkerWhileHeld, HOME, STORE,
};
