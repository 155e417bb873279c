'use strict';
// Window and audio-activity events on a simulated desktop: panescout follows the active
// application and reports focus, moves and resizes, watches the window titles of a call app, and
// tells which other processes play or record audio (a child of ours never counts as recording).
const path = require('node:path');
const { spawn } = require('node:child_process');

const settle = (ms = 30) => new Promise((resolve) => setTimeout(resolve, ms));

module.exports = async function run({ buildOut }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const panescout = require(path.join(buildOut, 'panescout.node'));
  host.reset();
  host.permissions.set({ accessibility: true });

  const NOTES = 4201;
  const ZOOM = 4202;
  host.apps.add({ pid: NOTES, name: 'Notes', bundleId: 'com.example.notes' });
  host.apps.add({ pid: ZOOM, name: 'zoom.us', bundleId: 'us.zoom.xos' });
  host.windows.add({ pid: NOTES, owner: 'Notes', title: 'Shopping list', bounds: [80, 60, 640, 480] });
  host.windows.add({ pid: ZOOM, owner: 'zoom.us', title: 'Zoom Meeting', bounds: [700, 80, 960, 640] });
  const notes = host.ax.addWindow(NOTES, { frame: [80, 60, 640, 480], title: 'Shopping list', focused: true });
  const meeting = host.ax.addWindow(ZOOM, { frame: [700, 80, 960, 640], title: 'Zoom Meeting', focused: true });
  host.apps.setFrontmost(NOTES);
  await settle();

  const describe = (e) => `${e.type} pid ${e.pid} window #${e.windowId} at (${e.x}, ${e.y}) ${e.width}x${e.height}`;
  panescout.setEventCallback((event) => console.log('  ax-event:', describe(event)));
  console.log('Following the active application (startGlobalFocusObserver):', panescout.startGlobalFocusObserver());
  await settle();
  console.log('The user drags the Notes window, then makes it wider:');
  host.ax.setFrame(notes, [120, 90, 640, 480]);
  await settle();
  host.ax.setFrame(notes, [120, 90, 800, 480]);
  await settle();
  console.log('The user switches to zoom.us:');
  host.apps.setFrontmost(ZOOM);
  await settle();
  panescout.stopGlobalFocusObserver();

  console.log('Watching the titles of call apps named "zoom" (watchCallAppTitles):');
  panescout.watchCallAppTitles(['zoom'], (event) => console.log(`  call-app title: pid ${event.pid} "${event.title}"`));
  host.ax.setTitle(meeting, 'Zoom Meeting - Weekly sync');
  await settle();
  console.log('  getCallAppWindowTitles:', JSON.stringify(panescout.getCallAppWindowTitles([])));
  panescout.stopWatchingCallAppTitles();

  console.log('Watching processes that use audio (watchAudioProcesses):');
  const child = spawn('sleep', ['10']);
  await new Promise((resolve) => child.once('spawn', resolve));
  panescout.watchAudioProcesses((event) => {
    const list = event.pids.map((pid, i) => `${event.processNames[i]} (${pid})${event.capturing[i] ? ' recording' : ''}`);
    console.log(`  audio-processes: ${event.isActive ? list.join(', ') : 'none'}`);
  });
  host.audioClients.start({ pid: 4301, name: 'Music', output: true });
  await settle();
  host.audioClients.start({ pid: ZOOM, name: 'zoom.us', input: true, output: true });
  await settle();
  host.audioClients.start({ pid: child.pid, input: true });  // a real child process of ours that records
  await settle();
  host.audioClients.quit(4301);
  await settle();
  console.log('  getRunningAudioProcesses:', JSON.stringify(panescout.getRunningAudioProcesses()));
  panescout.stopWatchingAudioProcesses();
  child.kill('SIGKILL');
};
