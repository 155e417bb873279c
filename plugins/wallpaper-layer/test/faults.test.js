'use strict';
// Each framework call that can fail, failed through the platform's fault points: the exports give
// their neutral or fallback results and never throw.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { host, deskanchor, freshMac, settled, STORE } = require('./load.js');
const fixtures = require('./fixtures.js');

const UUID = '11111111-2222-3333-4444-555555555555';
const plist = (body) => `<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">${body}</plist>`;
const choice = (inner) => `<dict><key>Desktop</key><dict><key>Content</key><dict><key>Choices</key><array><dict>${inner}</dict></array></dict></dict></dict>`;

function mac() {
  const m = freshMac();
  const primary = host.displays.add({ width: 1440, height: 900, scale: 2 });
  host.desktop.setDisplayUUID(primary, UUID);
  m.write('/own.heic', 'x');
  m.write('/all.heic', 'x');
  m.write(STORE, plist(`<dict><key>Displays</key><dict><key>${UUID}</key>${choice('<key>Files</key><array><string>/own.heic</string></array>')}</dict>` +
    `<key>AllSpacesAndDisplays</key>${choice('<key>Files</key><array><string>/all.heic</string></array>')}</dict>`));
  host.desktop.setDesktopImage(primary, { url: 'file:///workspace.heic',
    options: { scaling: 1, fillColor: { color: 'sRGB', components: [1, 0.5, 0, 1] } } });
  m.write('/still.jpg', fixtures.jpeg(64, 48));
  m.write('/movie.mov', fixtures.movie(64, 48));
  return m;
}

const resolverCases = [
  ['NSScreen.screens', []],
  ['CFPropertyListCreateWithData', [{ path: '/workspace.heic', position: 2, background: '#ff8000' }]],
  ['CGDisplayCreateUUIDFromDisplayID', [{ path: '/all.heic', position: 2, background: '#ff8000' }]],
  ['NSWorkspace.desktopImageOptionsForScreen', [{ path: '/own.heic', position: 4, background: '#000000' }]],
  ['NSColor.colorUsingColorSpace', [{ path: '/own.heic', position: 2, background: '#000000' }]],
  ['NSFileManager.fileExistsAtPath', []],
];

for (const [point, expected] of resolverCases) {
  test(`getDesktopWallpapers when ${point} fails`, () => {
    mac();
    host.faults.set(point, { kind: 'null' });
    const got = deskanchor.getDesktopWallpapers().map(({ path, position, background }) => ({ path, position, background }));
    assert.deepEqual(got, expected);
  });
}

const decodeCases = [
  ['CGImageSourceCreateWithURL', '/still.jpg'],
  ['CGImageSourceCreateThumbnailAtIndex', '/still.jpg'],
  ['CGImageDestinationCreateWithData', '/still.jpg'],
  ['CGImageDestinationFinalize', '/still.jpg'],
  ['AVAssetImageGenerator.copyCGImageAtTime', '/movie.mov'],
];

for (const [point, path] of decodeCases) {
  test(`decodeWallpaperStillAsync resolves with null when ${point} fails`, async () => {
    mac();
    assert.ok(Buffer.isBuffer(await settled(deskanchor.decodeWallpaperStillAsync(path))));
    host.faults.set(point, { kind: 'null' });
    assert.equal(await settled(deskanchor.decodeWallpaperStillAsync(path)), null);
  });
}

test('capture falls back when the shareable content fails, and ends in null when the image does', async () => {
  mac();
  host.permissions.set({ screenRecording: true });
  const { handle } = host.desktop.addHostWindow({ bounds: [0, 0, 1440, 900] });
  host.faults.set('SCShareableContent.getShareableContent', { kind: 'null' });
  assert.equal((await settled(deskanchor.captureWallpaperAsync(handle))).source, 'below-window');
  host.faults.set('CGWindowListCreateImage', { kind: 'null' });
  assert.equal(await settled(deskanchor.captureWallpaperAsync(handle)), null);
});
