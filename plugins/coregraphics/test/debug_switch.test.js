'use strict';
// COREGRAPHICS_DEBUG is read once per process, so each value runs in a child process.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');

const helpers = JSON.stringify(require.resolve('./helpers.js'));

function linesWith(value, script) {
  const env = { ...process.env };
  if (value === undefined) delete env.COREGRAPHICS_DEBUG;
  else env.COREGRAPHICS_DEBUG = value;
  const result = spawnSync(process.execPath, ['-e', `const h = require(${helpers}); ${script}`], { env, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return result.stderr.split('\n').filter(Boolean);
}

const FLAG = 'h.framepump.setGlobalShutdownFlag(true);';

test('values that turn diagnostic lines on and off', () => {
  const table = [
    ['1', true], ['On', true], ['ON', true], ['yes', true], ['Yes', true], ['y', true], ['TRUE', true], ['Yellow', true],
    ['0', false], ['off', false], ['', false], [undefined, false], ['no', false], ['onx', false],
  ];
  for (const [value, enabled] of table) {
    const lines = linesWith(value, FLAG);
    assert.deepEqual(lines, enabled ? ['CoreGraphics: Global shutdown flag set to true'] : [], `COREGRAPHICS_DEBUG=${value}`);
  }
});

test('a value set after the first diagnostic line has no effect', () => {
  const lines = linesWith('0', `${FLAG} process.env.COREGRAPHICS_DEBUG = '1'; ${FLAG}`);
  assert.deepEqual(lines, []);
});

test('a stream writes its creation lines with their prefixes', () => {
  const lines = linesWith('1', `new h.framepump.CoreGraphicsStream({ showCursor: false, width: 640, height: 480 });`);
  assert.deepEqual(lines.slice(0, 5), [
    'CoreGraphics: About to create CoreGraphicsDelegate',
    'CoreGraphics: Options: width=640, height=480, frame_rate=30, pixel_format=0, window_id=0, show_cursor=0',
    'framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate init called',
    'framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate super init succeeded',
    'framepump: CoreGraphicsDelegate.initWithOptions(): CoreGraphicsDelegate creating capture queue',
  ]);
});

test('a frame timer that cannot be made ends the start without onStart or an error', () => {
  const lines = linesWith('1', `
    h.freshWorld({ scale: 1 });
    const w = h.host.windows.add({ pid: 1, owner: 'A', bounds: [0, 0, 320, 240] });
    h.host.faults.set('dispatch_source_create', { kind: 'null', times: 1 });
    const { stream, log } = h.recordingStream({ windowId: w, showCursor: false });
    stream.start();
    setTimeout(() => {
      console.error('after the failed start: ' + JSON.stringify(log.map((e) => e.type)));
      stream.start();
      setTimeout(() => {
        stream.stop();
        console.error('started again: ' + log.some((e) => e.type === 'start'));
      }, 100);
    }, 100);
  `);
  assert.ok(lines.includes('CoreGraphics: CRITICAL ERROR - Failed to create dispatch timer'), lines.join('\n'));
  assert.ok(lines.includes('after the failed start: []'), lines.join('\n'));
  assert.ok(lines.includes('started again: true'), lines.join('\n'));
});
