'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { host, panescout, errorsInWorker, addonPath, hostPath } = require('./load.js');
const { recorder } = require('./events.js');

const ZOOM = 501;
const NOTES = 502;
let meeting;

beforeEach(() => {
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: ZOOM, name: 'zoom.us', bundleId: 'us.zoom.xos' });
  host.apps.add({ pid: NOTES, name: 'Notes', bundleId: 'com.apple.Notes' });
  meeting = host.ax.addWindow(ZOOM, { title: 'Zoom Meeting' });
  host.ax.addWindow(NOTES, { title: 'Groceries' });
});

afterEach(() => {
  panescout.stopWatchingCallAppTitles();
  host.pump();
});

test('title changes and new windows of matching applications arrive as {pid, title}', async () => {
  const r = recorder();
  assert.equal(panescout.watchCallAppTitles(['ZOOM'], r.callback), true);
  host.ax.setTitle(meeting, 'Zoom Meeting - Standup');
  host.pump();
  host.ax.openWindow(ZOOM, { title: '' });
  const events = await r.waitFor(2);
  assert.deepEqual(events, [{ pid: ZOOM, title: 'Zoom Meeting - Standup' }, { pid: ZOOM, title: '' }]);
  assert.deepEqual(Object.keys(events[0]), ['pid', 'title']);
});

test('a matching application that launches is watched; one that quits is let go', async () => {
  const r = recorder();
  const before = host.ax.observerCount();
  panescout.watchCallAppTitles(['teams'], r.callback);
  host.apps.add({ pid: 503, name: 'Microsoft Teams' });
  await r.settle();
  assert.equal(host.ax.observerCount(), before + 1);
  const chat = host.ax.openWindow(503, { title: 'Chat' });
  host.pump();
  host.ax.setTitle(chat, 'Call with Ana');
  await r.waitFor(2);
  assert.deepEqual(r.events.map((e) => e.title), ['Chat', 'Call with Ana']);
  host.apps.remove(503);
  await r.settle();
  assert.equal(host.ax.observerCount(), before);
});

test('an empty name matches no application', async () => {
  const before = host.ax.observerCount();
  assert.equal(panescout.watchCallAppTitles([''], () => {}), true);
  assert.equal(host.ax.observerCount(), before);
  assert.deepEqual(panescout.getCallAppWindowTitles(['']), []);
});

test('without a callback the running watch goes on unchanged', async () => {
  const r = recorder();
  panescout.watchCallAppTitles(['zoom'], r.callback);
  assert.equal(panescout.watchCallAppTitles(['x']), undefined);
  assert.equal(panescout.watchCallAppTitles('zoom', () => {}), undefined);
  host.ax.setTitle(meeting, 'still watched');
  assert.deepEqual(await r.waitFor(1), [{ pid: ZOOM, title: 'still watched' }]);
});

test('stop releases the callback: nothing arrives afterwards', async () => {
  const r = recorder();
  panescout.watchCallAppTitles(['zoom'], r.callback);
  host.ax.setTitle(meeting, 'queued');
  host.pump();
  panescout.stopWatchingCallAppTitles();
  panescout.stopWatchingCallAppTitles();
  host.ax.setTitle(meeting, 'after');
  await r.settle();
  assert.deepEqual(r.events, []);
});

test('getCallAppWindowTitles lists titled windows of the watch and of the given names', () => {
  assert.deepEqual(panescout.getCallAppWindowTitles([]), [], 'no watch, no names');
  assert.deepEqual(panescout.getCallAppWindowTitles(['zoom']), [{ appName: 'zoom.us', title: 'Zoom Meeting', pid: ZOOM }]);
  panescout.watchCallAppTitles(['notes'], () => {});
  assert.deepEqual(panescout.getCallAppWindowTitles([]), [{ appName: 'Notes', title: 'Groceries', pid: NOTES }]);
  assert.deepEqual(panescout.getCallAppWindowTitles('zoom'), []);
  assert.deepEqual(Object.keys(panescout.getCallAppWindowTitles(['zoom'])[0]), ['appName', 'title', 'pid']);
});

test('without the permission the watch answers true and observes nothing', async () => {
  host.permissions.set({ accessibility: false });
  const r = recorder();
  const before = host.ax.observerCount();
  assert.equal(panescout.watchCallAppTitles(['zoom'], r.callback), true);
  assert.equal(host.ax.observerCount(), before);
  host.ax.setTitle(meeting, 'unseen');
  await r.settle();
  assert.deepEqual(r.events, []);
  assert.deepEqual(panescout.getCallAppWindowTitles(['zoom']), []);
});

test('a name that is not a string raises the conversion error', () => {
  assert.throws(() => panescout.watchCallAppTitles([42], () => {}));
});

test('a watch refused with an error starts nothing that keeps the host running', () => {
  const script = `
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.permissions.set({ accessibility: true });
    try { addon.watchCallAppTitles(['zoom', 42], () => {}); } catch (error) { console.log(error.message); }
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 20000 });
  assert.equal(run.signal, null, 'the process did not exit by itself');
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'A string was expected');
});

test('from a Worker the call-app exports are refused with an error', async () => {
  const messages = await errorsInWorker([`addon.watchCallAppTitles(['zoom'], () => {})`,
    'addon.stopWatchingCallAppTitles()', `addon.getCallAppWindowTitles(['zoom'])`]);
  assert.deepEqual(messages, [
    'watchCallAppTitles must be called on the main thread',
    'stopWatchingCallAppTitles must be called on the main thread',
    'getCallAppWindowTitles must be called on the main thread',
  ]);
});

test('a throwing element getter ends the reading of names at once', () => {
  const names = ['zoom'];
  Object.defineProperty(names, 1, { get() { throw new Error('boom'); } });
  names.length = 2 ** 32 - 1;
  assert.throws(() => panescout.watchCallAppTitles(names, () => {}), /boom/);
  assert.throws(() => panescout.getCallAppWindowTitles(names), /boom/);
});
