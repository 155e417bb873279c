'use strict';
// Window discovery on a simulated desktop: a few windows of two applications, a menu, and what
// panescout lists, finds focused and does to them.
const path = require('node:path');

module.exports = async function run({ buildOut }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const panescout = require(path.join(buildOut, 'panescout.node'));
  host.reset();
  host.permissions.set({ accessibility: true });

  const NOTES = 4101;
  const MAIL = 4102;
  host.apps.add({ pid: NOTES, name: 'Notes', bundleId: 'com.example.notes', frontmost: true });
  host.apps.add({ pid: MAIL, name: 'Mail', bundleId: 'com.example.mail' });

  const mailId = host.windows.add({ pid: MAIL, owner: 'Mail', title: 'Inbox', bounds: [600, 120, 900, 700] });
  const notesId = host.windows.add({ pid: NOTES, owner: 'Notes', title: 'Shopping list', bounds: [80, 60, 640, 480] });
  host.windows.add({ pid: MAIL, owner: 'Mail', title: 'badge', bounds: [1400, 10, 8, 8], layer: 25 });
  host.ax.addWindow(MAIL, { frame: [600, 120, 900, 700], title: 'Inbox', titleBar: [600, 120, 900, 28],
    closeButton: [608, 126, 14, 16], minimizeButton: [628, 126, 14, 16], zoomButton: [648, 126, 14, 16] });
  host.ax.addWindow(NOTES, { frame: [80, 60, 640, 480], title: 'Shopping list', focused: true, toolbar: [80, 92, 640, 40] });

  console.log('Every on-screen window (getAllWindowFrameBounds):');
  for (const w of panescout.getAllWindowFrameBounds()) {
    console.log(`  #${w.id} ${w.ownerName} "${w.title}" at (${w.x}, ${w.y}) ${w.width}x${w.height}, layer ${w.layer}`);
  }
  console.log('Windows the host can offer (getAllWindows):');
  for (const w of panescout.getAllWindows()) console.log(`  #${w.id} ${w.info.name} "${w.title}"`);

  const active = panescout.getActiveWindow();
  console.log(`Active window: #${active.id} ${active.ownerName} "${active.title}"`);
  console.log('Menu or pop-up open:', panescout.isMenuOrPopupActive());

  const frames = panescout.getWindowUIFrames(mailId);
  console.log(`Mail's title bar is ${frames.titlebarHeight} points high; close button at (${frames.closeButton.x}, ${frames.closeButton.y})`);
  console.log(`Notes has no title bar element; its toolbar puts the title bar at ${panescout.getWindowUIFrames(notesId).titlebarHeight} points`);

  console.log('focusWindow(Mail):', panescout.focusWindow(mailId), '-> frontmost pid', host.apps.frontmost(),
    'actions', JSON.stringify(host.ax.actions().map((a) => a.action)));
  console.log('minimizeWindow(Notes):', panescout.minimizeWindow(notesId), '-> writes',
    JSON.stringify(host.ax.writes().map((w) => `${w.attribute}=${w.value}`)));
  host.permissions.set({ accessibility: false });
  console.log('maximizeWindow(Mail) without the accessibility permission:', panescout.maximizeWindow(mailId));
};
