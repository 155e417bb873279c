'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { host, deskanchor, freshMac, STORE } = require('./load.js');

const UUID = '11111111-2222-3333-4444-555555555555';
const plist = (body) => `<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">${body}</plist>`;
const choice = (inner) => `<dict><key>Desktop</key><dict><key>Content</key><dict><key>Choices</key><array><dict>${inner}</dict></array></dict></dict></dict>`;
const files = (...entries) => `<key>Files</key><array>${entries.join('')}</array>`;
const allSpaces = (inner) => plist(`<dict><key>AllSpacesAndDisplays</key>${choice(inner)}</dict>`);

function macWithPrimary() {
  const mac = freshMac();
  const primary = host.displays.add({ width: 1440, height: 900, scale: 2 });
  host.desktop.setDisplayUUID(primary, UUID);
  return { ...mac, primary };
}

test('no screens: an empty array', () => {
  freshMac();
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);
});

test('a screen above the primary has y = -1080; entries have the keys in order', () => {
  const { primary } = macWithPrimary();
  const above = host.displays.add({ x: 0, y: -1080, width: 1920, height: 1080 });
  host.desktop.setDesktopImage(primary, { url: 'file:///Users/brevvo/a.heic' });
  host.desktop.setDesktopImage(above, { url: 'file:///Users/brevvo/b.heic', options: { fillColor: { color: 'sRGB', components: [1, 0.5, 0, 1] } } });
  const entries = deskanchor.getDesktopWallpapers();
  assert.deepEqual(entries, [
    { x: 0, y: 0, width: 1440, height: 900, path: '/Users/brevvo/a.heic', position: 4, background: '#000000' },
    { x: 0, y: -1080, width: 1920, height: 1080, path: '/Users/brevvo/b.heic', position: 4, background: '#ff8000' },
  ]);
  assert.deepEqual(Object.keys(entries[1]), ['x', 'y', 'width', 'height', 'path', 'position', 'background']);
});

test('without a store the default desktop picture is never reported', () => {
  const { primary } = macWithPrimary();
  host.desktop.setDesktopImage(primary, { url: 'file:///System/Library/CoreServices/DefaultDesktop.heic' });
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);
});

test('placement table from the scaling and clipping options', () => {
  const cases = [
    [{}, 4], [{ scaling: 0 }, 3], [{ scaling: 1 }, 2], [{ scaling: 2 }, 0],
    [{ scaling: 3 }, 4], [{ scaling: 3, allowClipping: true }, 4], [{ scaling: 3, allowClipping: false }, 3],
    [{ scaling: -1, allowClipping: false }, 3], [{ scaling: 'x' }, 4], [{ scaling: 3, allowClipping: 1 }, 4],
  ];
  const { primary } = macWithPrimary();
  for (const [options, expected] of cases) {
    host.desktop.setDesktopImage(primary, { url: 'file:///a.heic', options });
    assert.equal(deskanchor.getDesktopWallpapers()[0].position, expected, JSON.stringify(options));
  }
});

test('fill colours: clamped, rounded half away from zero, other spaces converted', () => {
  const cases = [
    [{ color: 'sRGB', components: [1, 0.5, 0, 1] }, '#ff8000'],
    [{ color: 'sRGB', components: [1.2, -1, 0.2, 1] }, '#ff0033'],
    [{ color: 'gray', components: [0.5] }, '#808080'],
    [{ color: 'pattern' }, '#000000'],
    ['not a colour', '#000000'],
  ];
  const { primary } = macWithPrimary();
  for (const [fillColor, expected] of cases) {
    host.desktop.setDesktopImage(primary, { url: 'file:///a.heic', options: { fillColor } });
    assert.equal(deskanchor.getDesktopWallpapers()[0].background, expected, JSON.stringify(fillColor));
  }
});

test('store files: the first that exists, relative before url, percent escapes decoded', () => {
  const { write } = macWithPrimary();
  write('/Pictures/My Photo.heic', 'x');
  write('/Pictures/url.heic', 'x');
  write(STORE, allSpaces(files(
    '<string>file:///gone.heic</string>',
    '<dict><key>relative</key><string>file:///Pictures/My%20Photo.heic</string><key>url</key><string>file:///Pictures/url.heic</string></dict>')));
  assert.equal(deskanchor.getDesktopWallpapers()[0].path, '/Pictures/My Photo.heic');
});

test('a screen with its own record uses it; others fall back to all spaces; no choice leaves it out', () => {
  const { write } = macWithPrimary();
  const second = host.displays.add({ x: 1440, y: 0, width: 1920, height: 1080 });
  host.desktop.setDisplayUUID(second, '99999999-2222-3333-4444-555555555555');
  const third = host.displays.add({ x: 3360, y: 0, width: 800, height: 600 });
  host.desktop.setDisplayUUID(third, null);
  write('/own.heic', 'x');
  write('/all.heic', 'x');
  write(STORE, plist(`<dict><key>Displays</key><dict><key>${UUID}</key>${choice(files('<string>/own.heic</string>'))}` +
    `<key>99999999-2222-3333-4444-555555555555</key><dict/></dict>` +
    `<key>AllSpacesAndDisplays</key>${choice(files('<string>/all.heic</string>'))}</dict>`));
  assert.deepEqual(deskanchor.getDesktopWallpapers().map((e) => e.path), ['/own.heic', '/all.heic', '/all.heic']);
  write(STORE, plist('<dict><key>Displays</key><dict/></dict>'));
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);  // a store that resolves nothing: no workspace fallback
});

test('an extension provider gives its light or dark still, never a thumbnail, from a table built once', () => {
  const { write } = macWithPrimary();
  const contents = '/System/Library/ExtensionKit/Extensions/Sequoia.appex/Contents';
  write(`${contents}/Info.plist`, plist('<dict><key>CFBundleIdentifier</key><string>com.example.sequoia</string></dict>'));
  write(`${contents}/Resources/Thumbnail-Dark.heic`, 'x');
  write(`${contents}/Resources/Sequoia-Dark.heic`, 'x');
  write(`${contents}/Resources/Sequoia-Light.heic`, 'x');
  write(STORE, allSpaces('<key>Provider</key><string>com.example.sequoia</string>'));
  assert.equal(deskanchor.getDesktopWallpapers()[0].path, `${contents}/Resources/Sequoia-Light.heic`);
  host.desktop.setPreference('global', 'AppleInterfaceStyle', 'DARK');
  assert.equal(deskanchor.getDesktopWallpapers()[0].path, `${contents}/Resources/Sequoia-Dark.heic`);
  const later = '/System/Library/ExtensionKit/Extensions/Later.appex/Contents';
  write(`${later}/Info.plist`, plist('<dict><key>CFBundleIdentifier</key><string>com.example.later</string></dict>'));
  write(`${later}/Resources/Later-light.heic`, 'x');
  write(STORE, allSpaces('<key>Provider</key><string>com.example.later</string>'));
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);
});

test('an aerial provider finds the video under the uppercase UUID', () => {
  const { write } = macWithPrimary();
  const config = Buffer.from(plist('<dict><key>assets</key><array><string>abcdef01-2345-6789-abcd-ef0123456789</string></array></dict>'));
  const folder = '/Library/Application Support/com.apple.idleassetsd/Customer/4KSDR240FPS';
  write(`${folder}/ABCDEF01-2345-6789-ABCD-EF0123456789.mov`, 'x');
  write(STORE, allSpaces(`<key>Provider</key><string>com.apple.wallpaper.choice.aerials</string><key>Configuration</key><data>${config.toString('base64')}</data>`));
  assert.equal(deskanchor.getDesktopWallpapers()[0].path, `${folder}/ABCDEF01-2345-6789-ABCD-EF0123456789.mov`);
});

test('hostile stores are survived: deep nesting, huge expansion, garbage, a FIFO', () => {
  const { write, real } = macWithPrimary();
  write(STORE, plist('<array>'.repeat(200000) + '</array>'.repeat(200000)));
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);
  write(STORE, Buffer.from('bplist00\xff\xff', 'latin1'));
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);
  require('node:fs').rmSync(real(STORE));
  require('node:child_process').execFileSync('mkfifo', [real(STORE)]);
  assert.deepEqual(deskanchor.getDesktopWallpapers(), []);  // unreadable: no store, workspace has none
});
