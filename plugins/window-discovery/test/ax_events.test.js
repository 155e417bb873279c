'use strict';
const { test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { host, panescout, addonPath, hostPath, errorsInWorker } = require('./load.js');
const { recorder } = require('./events.js');

const NOTES = 42;
const MAIL = 43;
const KEYS = ['type', 'pid', 'windowId', 'x', 'y', 'width', 'height'];

let notes;
let mail;

beforeEach(() => {
  host.reset();
  host.permissions.set({ accessibility: true });
  host.apps.add({ pid: NOTES, name: 'Notes' });
  host.apps.add({ pid: MAIL, name: 'Mail' });
  notes = { cg: host.windows.add({ pid: NOTES, owner: 'Notes', bounds: [100, 100, 400, 300] }),
    ax: host.ax.addWindow(NOTES, { frame: [100, 100, 400, 300], title: 'note' }) };
  mail = { cg: host.windows.add({ pid: MAIL, owner: 'Mail', bounds: [600, 100, 500, 400] }),
    ax: host.ax.addWindow(MAIL, { frame: [600, 100, 500, 400], title: 'inbox' }) };
});

afterEach(() => {
  panescout.stopGlobalFocusObserver();
  host.pump();
});

test('focus, move and resize of an observed application reach the callback in order', async () => {
  const r = recorder();
  panescout.setEventCallback(r.callback);
  assert.equal(panescout.startObservingPID(NOTES), true);
  // Each callback reads the frame when it runs, so each change is delivered before the next.
  host.ax.focusWindow(notes.ax);
  host.pump();
  host.ax.setFrame(notes.ax, [120, 100, 400, 300]);
  host.pump();
  host.ax.setFrame(notes.ax, [120, 100, 450, 320]);
  const events = await r.waitFor(3);
  assert.deepEqual(events, [
    { type: 'focus', pid: NOTES, windowId: notes.cg, x: 100, y: 100, width: 400, height: 300 },
    { type: 'moved', pid: NOTES, windowId: notes.cg, x: 120, y: 100, width: 400, height: 300 },
    { type: 'resized', pid: NOTES, windowId: notes.cg, x: 120, y: 100, width: 450, height: 320 },
  ]);
  assert.deepEqual(Object.keys(events[0]), KEYS);
});

test('a move reported after another application took focus carries that window id', async () => {
  const r = recorder();
  panescout.setEventCallback(r.callback);
  panescout.startObservingPID(NOTES);
  panescout.startObservingPID(MAIL);
  host.ax.focusWindow(mail.ax);
  host.pump();
  host.ax.setFrame(notes.ax, [0, 0, 400, 300]);
  const events = await r.waitFor(2);
  assert.equal(events[1].type, 'moved');
  assert.equal(events[1].pid, NOTES);
  assert.equal(events[1].windowId, mail.cg);
});

test('with no callback set, focus leaves the last focused id alone', () => {
  // Once set, a callback stays until the environment ends: a fresh process has none.
  const script = `
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.permissions.set({ accessibility: true });
    const notes = host.windows.add({ pid: 42, owner: 'Notes', bounds: [100, 100, 400, 300] });
    const notesAx = host.ax.addWindow(42, { frame: [100, 100, 400, 300] });
    host.windows.add({ pid: 43, owner: 'Mail', bounds: [600, 100, 500, 400] });
    const mailAx = host.ax.addWindow(43, { frame: [600, 100, 500, 400] });
    addon.startObservingPID(42);
    addon.startObservingPID(43);
    host.ax.focusWindow(mailAx);
    host.pump();
    addon.setEventCallback((event) => {
      console.log(JSON.stringify({ notes, windowId: event.windowId }));
      addon.stopGlobalFocusObserver();
    });
    host.ax.setFrame(notesAx, [10, 10, 400, 300]);
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 10000 });
  assert.equal(run.status, 0, run.stderr);
  const { notes, windowId } = JSON.parse(run.stdout);
  assert.equal(windowId, notes, 'looked up for the moved window, not the unreported focus');
});

test('starting twice leaves one observer; stopping an unobserved process answers true', () => {
  const before = host.ax.observerCount();
  assert.equal(panescout.startObservingPID(NOTES), true);
  assert.equal(panescout.startObservingPID(NOTES), true);
  assert.equal(host.ax.observerCount(), before + 1);
  assert.equal(panescout.stopObservingPID(NOTES), true);
  assert.equal(panescout.stopObservingPID(NOTES), true);
  assert.equal(host.ax.observerCount(), before);
});

test('arguments that are not numbers answer false', () => {
  assert.equal(panescout.startObservingPID('42'), false);
  assert.equal(panescout.stopObservingPID(), false);
  assert.equal(panescout.setEventCallback('not a function'), undefined);
});

test('without the accessibility permission nothing is observed', () => {
  host.permissions.set({ accessibility: false });
  const before = host.ax.observerCount();
  assert.equal(panescout.startObservingPID(NOTES), false);
  assert.equal(panescout.startGlobalFocusObserver(), false);
  assert.equal(host.ax.observerCount(), before);
});

test('the global focus observer reports activations and follows the active application', async () => {
  host.ax.focusWindow(notes.ax);
  host.apps.setFrontmost(NOTES);
  await recorder().settle();
  const r = recorder();
  panescout.setEventCallback(r.callback);
  assert.equal(panescout.startGlobalFocusObserver(), true);
  assert.equal(panescout.startGlobalFocusObserver(), true);
  host.apps.setFrontmost(MAIL);
  const events = await r.waitFor(2);
  await r.settle();
  assert.deepEqual(r.events.map((e) => [e.type, e.pid]), [['focus', NOTES], ['app-activated', MAIL]]);
  assert.deepEqual(r.events[1], { type: 'app-activated', pid: MAIL, windowId: 0, x: 0, y: 0, width: 0, height: 0 });
  assert.equal(events.length, 2);
  panescout.stopGlobalFocusObserver();
  host.ax.setFrame(mail.ax, [1, 1, 500, 400]);
  await r.settle();
  assert.equal(r.events.length, 2, 'nothing after the stop');
});

test('an observer of an application that quits is ended', async () => {
  const before = host.ax.observerCount();
  panescout.startObservingPID(NOTES);
  host.apps.remove(NOTES);
  await recorder().settle();
  assert.equal(host.ax.observerCount(), before);
});

test('replacing the callback drops events queued for the old one', async () => {
  const first = recorder();
  const second = recorder();
  panescout.setEventCallback(first.callback);
  panescout.startObservingPID(NOTES);
  host.ax.focusWindow(notes.ax);
  host.pump();  // the focus event is queued for the first callback
  panescout.setEventCallback(second.callback);
  host.ax.setFrame(notes.ax, [5, 5, 400, 300]);
  await second.waitFor(1);
  assert.equal(first.events.length, 0);
  assert.deepEqual(second.events.map((e) => e.type), ['moved']);
});

test('from a Worker the observer exports are refused with an error and observe nothing', async () => {
  const before = host.ax.observerCount();
  const messages = await errorsInWorker([`addon.startObservingPID(${NOTES})`, 'addon.setEventCallback(() => {})',
    'addon.startGlobalFocusObserver()', 'addon.stopGlobalFocusObserver()']);
  assert.deepEqual(messages, [
    'startObservingPID must be called on the main thread',
    'setEventCallback must be called on the main thread',
    'startGlobalFocusObserver must be called on the main thread',
    'stopGlobalFocusObserver must be called on the main thread',
  ]);
  await recorder().settle();
  assert.equal(host.ax.observerCount(), before);
});

test('a host that stops observing can exit; one that ends observing is cleaned up', () => {
  const script = (stop) => `
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.permissions.set({ accessibility: true });
    host.ax.addWindow(7, { frame: [0, 0, 10, 10] });
    addon.setEventCallback(() => {});
    addon.startObservingPID(7);
    ${stop ? 'addon.stopGlobalFocusObserver();' : 'setTimeout(() => process.exit(0), 50);'}
  `;
  for (const stop of [true, false]) {
    const run = spawnSync(process.execPath, ['-e', script(stop)], { encoding: 'utf8', timeout: 10000 });
    assert.equal(run.signal, null, `stop=${stop}: ${run.stderr}`);
    assert.equal(run.status, 0, run.stderr);
  }
});

test('workspace notifications without an application in their userInfo change nothing', async () => {
  const r = recorder();
  panescout.setEventCallback(r.callback);
  assert.equal(panescout.startGlobalFocusObserver(), true);
  panescout.watchCallAppTitles(['notes'], () => {});
  const observers = host.ax.observerCount();
  for (const name of ['NSWorkspaceDidActivateApplicationNotification', 'NSWorkspaceDidLaunchApplicationNotification',
    'NSWorkspaceDidTerminateApplicationNotification']) host.apps.postWithoutApplication(name);
  await r.settle();
  assert.deepEqual(r.events, []);
  assert.equal(host.ax.observerCount(), observers);
  panescout.stopWatchingCallAppTitles();
});

test('a host whose observed application quits can exit', () => {
  const script = `
    const host = require(${JSON.stringify(hostPath)});
    const addon = require(${JSON.stringify(addonPath)});
    host.permissions.set({ accessibility: true });
    host.apps.add({ pid: 7, name: 'Notes' });
    addon.setEventCallback(() => {});
    addon.startObservingPID(7);
    setTimeout(() => host.apps.remove(7), 20);
  `;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 10000 });
  assert.equal(run.signal, null, 'still running: the ended observer kept the callback referenced');
  assert.equal(run.status, 0, run.stderr);
});
