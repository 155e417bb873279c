'use strict';
// The desktop layer on a simulated Mac with two screens: the host pins its window to the desktop,
// deskanchor resolves each screen's wallpaper from a system wallpaper store (a HEIC still and an
// aerial HEVC movie made here with heif-enc and ffmpeg), decodes them to JPEG off the JavaScript
// thread, and captures what lies behind the window. The JPEGs land in the demo output folder.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { settled } = require('../scripts/testing/wait-for.js');

const AERIAL_UUID = 'C2D1F3A4-5B6C-4D7E-8F90-A1B2C3D4E5F6';

function makeSystemFiles(root) {
  const put = (macPath) => {
    const real = path.join(root, macPath);
    fs.mkdirSync(path.dirname(real), { recursive: true });
    return real;
  };
  const ffmpeg = (...args) => execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
  const png = path.join(root, 'source.png');
  ffmpeg('-f', 'lavfi', '-i', 'mandelbrot=size=3200x2000', '-frames:v', '1', png);
  execFileSync('heif-enc', ['-q', '70', '-o', put('/Users/brevvo/Pictures/Ridge at Dusk.heic'), png], { stdio: 'ignore' });
  ffmpeg('-f', 'lavfi', '-i', 'life=size=1920x1080:mold=10:rate=25:ratio=0.1:death_color=#203040:life_color=#80c0ff',
    '-t', '1', '-c:v', 'libx265', '-tag:v', 'hvc1', '-x265-params', 'log-level=error', '-pix_fmt', 'yuv420p',
    put(`/Library/Application Support/com.apple.idleassetsd/Customer/4KSDR240FPS/${AERIAL_UUID}.mov`));
  const configuration = Buffer.from(`<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>
    <key>assetID</key><string>${AERIAL_UUID.toLowerCase()}</string></dict></plist>`).toString('base64');
  const choice = (inner) => `<dict><key>Desktop</key><dict><key>Content</key><dict><key>Choices</key><array><dict>${inner}</dict></array></dict></dict></dict>`;
  fs.writeFileSync(put('/Users/brevvo/Library/Application Support/com.apple.wallpaper/Store/Index.plist'),
    `<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>
      <key>Displays</key><dict><key>22222222-3333-4444-5555-666666666666</key>${choice(
        `<key>Provider</key><string>com.apple.wallpaper.choice.aerials</string><key>Configuration</key><data>${configuration}</data>`)}</dict>
      <key>AllSpacesAndDisplays</key>${choice(
        '<key>Files</key><array><dict><key>relative</key><string>file:///Users/brevvo/Pictures/Ridge%20at%20Dusk.heic</string></dict></array>')}
    </dict></plist>`);
}

module.exports = async function run({ buildOut, outDir }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const deskanchor = require(path.join(buildOut, 'deskanchor.node'));
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'deskanchor-demo-'));
  try {
    host.reset();
    host.setRoot(root);
    makeSystemFiles(root);
    const main = host.displays.add({ width: 1440, height: 900, scale: 2 });
    const side = host.displays.add({ x: 1440, y: -180, width: 1920, height: 1080, scale: 1 });
    host.desktop.setDisplayUUID(main, '11111111-2222-3333-4444-555555555555');
    host.desktop.setDisplayUUID(side, '22222222-3333-4444-5555-666666666666');
    host.desktop.setDesktopImage(main, { options: { scaling: 3, allowClipping: true, fillColor: { color: 'sRGB', components: [0.1, 0.2, 0.3, 1] } } });
    host.desktop.setDesktopImage(side, { options: { scaling: 0, fillColor: { color: 'sRGB', components: [1, 0.5, 0, 1] } } });
    host.apps.add({ pid: 88, name: 'Wallpaper', bundleId: 'com.apple.wallpaper.agent' });
    host.windows.add({ pid: 88, owner: 'Wallpaper', bounds: [0, 0, 1440, 900], desktopElement: true, atBack: true,
      color: [40, 90, 160], layer: -2147483624 });  // just below the desktop level
    host.windows.add({ pid: 501, owner: 'Notes', title: 'Groceries', bounds: [200, 150, 500, 400] });

    const { handle } = host.desktop.addHostWindow({ bounds: [0, 0, 1440, 900], title: 'Brevvo backdrop' });
    console.log('attachToDesktop:', JSON.stringify(deskanchor.attachToDesktop(handle)));
    console.log('the backdrop is occluded:', deskanchor.isOccluded(handle), '| foreground full screen:', deskanchor.isForegroundFullscreen());

    const wallpapers = deskanchor.getDesktopWallpapers();
    for (const [i, w] of wallpapers.entries()) {
      console.log(`screen ${i}: (${w.x}, ${w.y}) ${w.width}x${w.height} position ${w.position} background ${w.background}`);
      console.log(`  ${w.path}`);
      const started = Date.now();
      const jpeg = await settled(deskanchor.decodeWallpaperStillAsync(w.path));
      const file = path.join(outDir, `wallpaper-screen${i}.jpg`);
      fs.writeFileSync(file, jpeg);
      console.log(`  decoded to ${jpeg.length} bytes of JPEG in ${Date.now() - started} ms -> ${file}`);
    }

    host.permissions.set({ screenRecording: true });
    let capture = await settled(deskanchor.captureWallpaperAsync(handle));
    fs.writeFileSync(path.join(outDir, 'wallpaper-capture-screencapturekit.jpg'), capture.image);
    console.log(`captureWallpaperAsync with permission: ${capture.source} (${capture.x}, ${capture.y}) ${capture.width}x${capture.height}, ${capture.image.length} bytes`);
    host.permissions.set({ screenRecording: false });
    capture = await settled(deskanchor.captureWallpaperAsync(handle));
    fs.writeFileSync(path.join(outDir, 'wallpaper-capture-below-window.jpg'), capture.image);
    console.log(`captureWallpaperAsync without permission: ${capture.source}, ${capture.image.length} bytes`);
    console.log('detachFromDesktop:', deskanchor.detachFromDesktop(handle));
  } finally {
    host.setRoot('');
    fs.rmSync(root, { recursive: true, force: true });
  }
};
