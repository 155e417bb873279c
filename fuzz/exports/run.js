#!/usr/bin/env node
'use strict';
// Calls every export of every built addon with hostile arguments, each export in child processes
// of its own, and reports every child that crashed or hung.
//
//   node fuzz/exports/run.js [--calls N] [--seed S] [--addon NAME]... [--jobs J] [--no-workers]
//
// --calls is per export and mode (default 300); --seed makes a run repeatable (default 1).
const { spawn, execFileSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');
const { builtAddons, addonPath } = require('./addons.js');

function parseArguments(argv) {
  const options = { calls: 300, seed: 1, addons: [], jobs: os.availableParallelism(), workers: true, timeoutMs: 0 };
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i];
    if (flag === '--calls') options.calls = Number(argv[++i]);
    else if (flag === '--seed') options.seed = Number(argv[++i]);
    else if (flag === '--addon') options.addons.push(argv[++i]);
    else if (flag === '--jobs') options.jobs = Number(argv[++i]);
    else if (flag === '--timeout-ms') options.timeoutMs = Number(argv[++i]);
    else if (flag === '--no-workers') options.workers = false;
    else throw new Error(`unknown flag ${flag}`);
  }
  // Generous: sanitizer builds and loaded machines are slow, and a hang takes the whole timeout.
  if (!options.timeoutMs) options.timeoutMs = 60000 + options.calls * 20;
  return options;
}

function exportNames(addon) {
  const listing = `console.log(JSON.stringify(Object.keys(require(${JSON.stringify(addonPath(addon))}))))`;
  return JSON.parse(execFileSync(process.execPath, ['-e', listing], { encoding: 'utf8' }));
}

function runChild(job, options) {
  return new Promise((resolve) => {
    const args = [path.join(__dirname, 'child.js'), job.addon, job.exportName, String(job.seed),
      String(options.calls), job.mode];
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr = (stderr + chunk).slice(-4000); });
    const timer = setTimeout(() => child.kill('SIGKILL'), options.timeoutMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      const finished = stdout.includes('"done":true');
      resolve({ ...job, ok: code === 0 && finished, code, signal, timedOut: signal === 'SIGKILL' && !finished,
        stderr, command: `node ${args.map((a) => JSON.stringify(a)).join(' ')}` });
    });
  });
}

async function fuzzExports(options) {
  const addons = options.addons.length ? options.addons : builtAddons();
  const jobs = [];
  for (const addon of addons) {
    for (const exportName of exportNames(addon)) {
      jobs.push({ addon, exportName, seed: options.seed, mode: 'calls' });
      if (options.workers) jobs.push({ addon, exportName, seed: options.seed, mode: 'workers' });
    }
  }
  const results = [];
  let next = 0;
  async function lane() {
    while (next < jobs.length) {
      const job = jobs[next++];
      results.push(await runChild(job, options));
    }
  }
  await Promise.all(Array.from({ length: Math.max(1, options.jobs) }, lane));
  return { addons, results };
}

function describe(result) {
  const how = result.timedOut ? 'hung' : result.signal ? `died by ${result.signal}` : `exited ${result.code}`;
  return `${result.addon}.${result.exportName} (${result.mode}, seed ${result.seed}) ${how}\n  replay: ${result.command}\n` +
    result.stderr.split('\n').slice(-8).map((line) => `  | ${line}`).join('\n');
}

if (require.main === module) {
  const options = parseArguments(process.argv.slice(2));
  fuzzExports(options).then(({ addons, results }) => {
    const failed = results.filter((r) => !r.ok);
    for (const result of failed) console.log(describe(result));
    console.log(`addons: ${addons.join(', ')}; ${results.length} children, ${options.calls} calls each`);
    console.log(`${results.length - failed.length} passed, ${failed.length} failed`);
    process.exitCode = failed.length ? 1 : 0;
  });
}

module.exports = { fuzzExports, describe };
