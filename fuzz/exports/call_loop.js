'use strict';
// One export called again and again with hostile arguments. Runs in a child process (or in a
// Worker inside one): a crash or a hang ends only that process, and the runner reports it.
const fs = require('node:fs');
const path = require('node:path');
const { outDir } = require('../../scripts/testing/out-dir.js');
const { ADDONS, addonPath, simulatedDesktop } = require('./addons.js');
const { makeRandom, hostileArguments, hostileValue } = require('./hostile_values.js');

function isClass(value) {
  return typeof value === 'function' && value.prototype !== undefined &&
    Object.getOwnPropertyNames(value.prototype).length > 1;
}

function members(object) {
  const methods = [];
  const getters = [];
  for (const name of Object.getOwnPropertyNames(object)) {
    if (name === 'constructor') continue;
    const descriptor = Object.getOwnPropertyDescriptor(object, name);
    if (descriptor.get) getters.push(name);
    else if (typeof descriptor.value === 'function') methods.push(name);
  }
  return { methods, getters };
}

// Everything a call can be: the export itself, and for a class its construction, its static
// functions, and each method and getter on live instances and on a `this` of another kind.
function actionsFor(target, random, keys, extras, instances, countLimit) {
  const bound = (value) => (typeof value === 'number' && value > countLimit ? countLimit : value);
  const args = () => hostileArguments(random, keys, extras).map(bound);
  if (typeof target !== 'function') return [() => JSON.stringify(target)];
  if (!isClass(target)) {
    return [() => target(...args()), () => target.call(hostileValue(random, keys, extras), ...args())];
  }
  const { methods, getters } = members(target.prototype);
  const statics = members(target).methods;
  const receiver = () => (instances.length && random.chance(0.8) ? random.pick(instances)
    : hostileValue(random, keys, extras));
  const actions = [
    () => target(...args()),
    () => {
      const instance = new target(...args());
      if (instances.length >= 8) instances.shift();
      instances.push(instance);
    },
  ];
  for (const name of statics) actions.push(() => target[name](...args()));
  for (const name of methods) actions.push(() => target.prototype[name].call(receiver(), ...args()));
  for (const name of getters) {
    actions.push(() => Object.getOwnPropertyDescriptor(target.prototype, name).get.call(receiver()));
  }
  return actions;
}

// Loads the simulated platform and lays out its desktop: the test's part, done before calls start.
function prepareDesktop() {
  const host = require(path.join(outDir(), 'macsim_host.node'));
  return simulatedDesktop(host);
}

// Runs `calls` calls of `exportName` and returns what happened; `trace` names a file that gets a
// line before each call, so that the call that ends a process can be found.
function runCalls({ addon, exportName, ids, seed, calls, trace }) {
  const module = require(addonPath(addon));
  const random = makeRandom(seed);
  const keys = ADDONS[addon].keys;
  const instances = [];
  const extras = ids.map((id) => () => id);
  extras.push(() => (instances.length ? instances[0] : {}));
  const target = module[exportName];
  const countLimit = ADDONS[addon].countLimits?.[exportName] ?? Infinity;
  const actions = actionsFor(target, random, keys, extras, instances, countLimit);
  const traceFd = trace ? fs.openSync(trace, 'w') : -1;
  let threw = 0;
  for (let i = 0; i < calls; i++) {
    const index = random.int(actions.length);
    if (traceFd >= 0) fs.writeSync(traceFd, `${i} action ${index}\n`);
    try {
      actions[index]();
    } catch {
      threw++;
    }
  }
  if (traceFd >= 0) fs.closeSync(traceFd);
  return { calls, threw };
}

module.exports = { prepareDesktop, runCalls };
