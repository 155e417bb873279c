'use strict';
// The system-audio tap and real-time promotion on a simulated Mac: the private loopback devices
// the host would open by UID, as the simulated audio system sees them, and the time-constraint
// policy the calling thread gets.
const path = require('node:path');

function describeAggregate(device) {
  const subdevices = device.subdevices.map((s) => `${s.uid} (drift ${s.drift})`).join(', ') || 'none';
  const taps = device.taps.map((t) => `${t.uid} (drift ${t.drift})`).join(', ');
  return [
    `  aggregate #${device.id} "${device.name}", private ${device.private}, keys ${device.keys.join(' ')}`,
    `    uid ${device.uid}`,
    `    clock master ${device.master ?? 'none'}; sub-devices ${subdevices}; taps ${taps}`,
  ].join('\n');
}

module.exports = async function run({ sonalith, buildOut }) {
  const host = require(path.join(buildOut, 'macsim_host.node'));
  const { SystemAudioTap, setCurrentThreadRealtime } = sonalith;
  host.reset();
  const builtin = host.audio.addDevice({ uid: 'BuiltInMicrophoneDevice', name: 'MacBook Pro Microphone', inputChannels: [1] });
  host.audio.addDevice({ uid: 'BuiltInSpeakerDevice', name: 'MacBook Pro Speakers', outputChannels: [2] });
  host.audio.addDevice({ uid: 'AppleUSBAudioEngine:1', name: 'USB Audio Device', inputChannels: [1, 2] });
  host.audio.setDefaultInput(builtin);
  console.log('Input devices:', host.audio.devices().filter((d) => d.inputChannels.length)
    .map((d) => `"${d.name}" (${d.inputChannels.join('+')} ch)`).join(', '));

  console.log(`supported() ${SystemAudioTap.supported()}, isOpen() ${SystemAudioTap.isOpen()}`);
  const uid = SystemAudioTap.create();
  console.log(`create() -> ${uid}; isOpen() ${SystemAudioTap.isOpen()}`);
  const [tap] = host.audio.taps();
  console.log(`  process tap #${tap.id} "${tap.name}", uuid ${tap.uuid}, private ${tap.private}, ` +
    `stereo mixdown of every process, mute behaviour ${tap.muteBehavior}`);
  const found = host.audio.aggregates().find((device) => device.uid === uid);
  console.log(describeAggregate(found));
  try {
    SystemAudioTap.create();
  } catch (err) {
    console.log(`a second create() throws "${err.message}" (${err.code})`);
  }
  SystemAudioTap.destroy();
  console.log(`destroy(): isOpen() ${SystemAudioTap.isOpen()}, live taps ${host.audio.counts().taps}, ` +
    `live aggregates ${host.audio.counts().aggregates}`);

  const combined = SystemAudioTap.createCombined('usb');
  console.log(`createCombined("usb") -> ${JSON.stringify(combined)}`);
  console.log(describeAggregate(host.audio.aggregates()[0]));
  SystemAudioTap.destroy();
  try {
    SystemAudioTap.createCombined('Studio Display');
  } catch (err) {
    console.log(`createCombined("Studio Display") throws "${err.message}"; isOpen() ${SystemAudioTap.isOpen()}`);
  }

  host.mach.setTimebase(125, 3);
  const granted = setCurrentThreadRealtime('audio');
  const p = host.mach.threadPolicy();
  console.log(`setCurrentThreadRealtime() with timebase 125/3 -> ${JSON.stringify(granted)}; policy period ` +
    `${p.period}, computation ${p.computation}, constraint ${p.constraint} ticks`);
  host.faults.set('thread_policy_set', { kind: 'status', status: 4, times: 1 });
  console.log(`refused by the kernel -> ${JSON.stringify(setCurrentThreadRealtime('audio'))}`);
  host.reset();
};
