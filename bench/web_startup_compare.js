#!/usr/bin/env node
// The web build beside a one-triangle WebGL2 page (bench/web-triangle.html): start-up, peak
// memory and CPU per frame at the menu, in Debian's headless Chromium (WebGL2 on SwiftShader).
//
//   bash tools/web.sh --build && (cd tests/web && npm ci)
//   node bench/web_startup_compare.js [BUILD_DIR] [--before DIR] [--rounds N] [--frames N]
//       [--viewport WxH] [--dpr R] [--query '&msaa=0']
//
// Each round opens every page once, the order turning from round to round, each visit in a
// browser of its own with a fresh profile (a first visit: nothing cached, nothing compiled).
// The figures are medians over the rounds; each one's ratio is to the triangle page, measured
// in the same rounds. --before serves a second build (a folder holding what build/web serves)
// in the same rounds, for a change measured before and after under the same load.
//
// - navigation to the first presented frame: performance.now() (whose zero is the navigation's
//   start) in the animation frame after the first draw, as both pages take it;
// - peak memory at that frame: VmHWM of the page's renderer process and of the GPU process
//   (SwiftShader draws there), read as the first frame is seen; the JS heap in use and the
//   wasm memory then;
// - CPU per frame at the menu: CPU (user + system) of all of Chromium's processes over the
//   frames from the 60th after the first to --frames (default 300) more, divided by the frames
//   drawn; counting from the 60th leaves start-up out, as a long run minus a short one does;
//   the frame rate reached beside it.
//
// The game's own start-up steps (its line "start-up: first frame drawn at T ms of the page's
// clock (step N ms, ...)") and the page's moments (the script, wasm and data downloaded, the
// runtime ready) are printed as medians too. CHROMIUM names the browser.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../tests/web/chromium.js');
const { serve } = require('../tests/web/serve.js');

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') &&
    !(i > 0 && all[i - 1].startsWith('--')));
const buildDir = path.resolve(positional[0] || path.join(__dirname, '../build/web'));
const beforeDir = option('--before', '');
const rounds = Number(option('--rounds', 7));
const measuredFrames = Number(option('--frames', 300));
const [vw, vh] = option('--viewport', '1280x720').split('x').map(Number);
const viewport = { width: vw, height: vh, deviceScaleFactor: Number(option('--dpr', 1)) };
const query = option('--query', ''); // more game options for the game's pages, as `&msaa=0`
const kWarmFrames = 60;
for (const [what, n, low, high] of [['--rounds', rounds, 1, 100],
                                    ['--frames', measuredFrames, 10, 100000],
                                    ['viewport width', vw, 16, 8192],
                                    ['viewport height', vh, 16, 8192],
                                    ['--dpr', viewport.deviceScaleFactor, 0.25, 8]]) {
  if (!(n >= low && n <= high)) {
    console.error(`${what} must be from ${low} to ${high}`);
    process.exit(2);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kTick = 100; // Linux's clock ticks per second in /proc/PID/stat (USER_HZ)

// Every process under `root` (Chromium's browser process and what it started).
function processTree(root) {
  const parent = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (e) { /* gone meanwhile */ }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, ppid] of parent) if (ppid === tree[i]) tree.push(pid);
  }
  return tree;
}

// CPU seconds (user + system, with children that ended) of every process under `root`.
function treeCpuSeconds(root) {
  let ticks = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]);
    } catch (e) { /* ended: its parent's children's figures hold it from now on */ }
  }
  return ticks / kTick;
}

// Peak resident memory (VmHWM, MiB) of the renderer (the largest: the page's) and the GPU
// process under `root`.
function peakMemory(root) {
  const out = { renderer: NaN, gpu: NaN };
  for (const pid of processTree(root)) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = cmd.includes('--type=renderer') ? 'renderer'
        : cmd.includes('--type=gpu-process') ? 'gpu' : '';
      if (!kind) continue;
      const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m && !(Number(m[1]) / 1024 <= out[kind])) out[kind] = Number(m[1]) / 1024;
    } catch (e) { /* ended */ }
  }
  return out;
}

const kStartupLine = /start-up: first frame drawn at ([0-9.]+) ms of the page's clock \((.*)\)/;
const kStep = /([a-zA-Z][a-zA-Z ,']*?) ([0-9.]+) ms/g;

// One visit of `url` in a browser of its own: the figures of one round.
async function visit(url) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyreach-bench-chromium-'));
  const browser = await launch(dir);
  try {
    const root = browser.process().pid;
    const page = (await browser.pages())[0];
    await page.setViewport(viewport);
    const steps = {};
    page.on('console', (m) => {
      const line = kStartupLine.exec(m.text());
      if (!line) return;
      steps['first frame drawn, at'] = Number(line[1]);
      for (const [, name, ms] of line[2].matchAll(kStep)) steps[name.trim()] = Number(ms);
    });
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.skyreach && window.skyreach.firstFrameAt,
                               { timeout: 90000, polling: 'raf' });
    const memory = peakMemory(root);
    const metrics = await page.metrics();
    const at = await page.evaluate(() => {
      const done = (end) => {
        const e = performance.getEntriesByType('resource').find((r) => r.name.endsWith(end));
        return e ? e.responseEnd : NaN;
      };
      const h = window.skyreach;
      return { first: h.firstFrameAt, wasmMiB: window.Module && Module.HEAP8 ?
                 Module.HEAP8.length / 1048576 : 0,
               'skyreach.js downloaded, at': done('/skyreach.js'),
               'wasm downloaded, at': done('/skyreach.wasm'),
               'data downloaded, at': done('/skyreach.data'),
               'runtime ready, at': h.runtimeReadyAt || NaN };
    });
    const frames = () => page.evaluate(() => window.skyreach.frames);
    const waitFrames = async (n) => {
      const end = Date.now() + 120000;
      while ((await frames()) < n) {
        if (Date.now() > end) throw new Error(`${url}: fewer than ${n} frames in 120 s`);
        await sleep(100);
      }
    };
    await waitFrames(kWarmFrames);
    const cpu0 = treeCpuSeconds(root);
    const [f0, t0] = [await frames(), Date.now()];
    await waitFrames(f0 + measuredFrames);
    const cpu1 = treeCpuSeconds(root);
    const [f1, t1] = [await frames(), Date.now()];
    const result = {
      'navigation to the first presented frame': at.first,
      'renderer process peak RSS': memory.renderer,
      'GPU process peak RSS': memory.gpu,
      'JS heap in use': metrics.JSHeapUsedSize / 1048576,
      'wasm memory': at.wasmMiB,
      'CPU per frame at the menu, all processes': (cpu1 - cpu0) * 1000 / (f1 - f0),
      'frames per second at the menu': (f1 - f0) * 1000 / (t1 - t0),
    };
    const moments = {};
    for (const k of Object.keys(at)) if (k.endsWith(', at')) moments[k] = at[k];
    return { result, steps: Object.assign(moments, steps) };
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const kUnits = {
  'navigation to the first presented frame': 'ms', 'renderer process peak RSS': 'MiB',
  'GPU process peak RSS': 'MiB', 'JS heap in use': 'MiB', 'wasm memory': 'MiB',
  'CPU per frame at the menu, all processes': 'ms', 'frames per second at the menu': 'fps',
};

function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

(async () => {
  const builds = [['game', buildDir]];
  if (beforeDir) builds.push(['before', path.resolve(beforeDir)]);
  for (const [, dir] of builds) {
    if (!fs.existsSync(path.join(dir, 'skyreach.wasm'))) {
      console.error(`no web build in ${dir}: bash tools/web.sh --build`);
      process.exit(2);
    }
  }
  const servers = [];
  const pages = [];
  for (const [name, dir] of builds) {
    const s = await serve(dir, 0);
    servers.push(s);
    // No service worker: every visit is a first one, and the worker's own downloads of the
    // game would be counted against it.
    pages.push([name, `http://127.0.0.1:${s.address().port}/?nosw&seed=7${query}`]);
  }
  const bare = await serve(__dirname, 0);
  servers.push(bare);
  pages.push(['triangle', `http://127.0.0.1:${bare.address().port}/web-triangle.html`]);

  const results = Object.fromEntries(pages.map(([n]) => [n, []]));
  const steps = Object.fromEntries(pages.map(([n]) => [n, {}]));
  for (let round = 0; round < rounds; round++) {
    const turn = round % pages.length;
    for (const [name, url] of pages.slice(turn).concat(pages.slice(0, turn))) {
      const r = await visit(url);
      results[name].push(r.result);
      for (const [k, v] of Object.entries(r.steps)) (steps[name][k] = steps[name][k] || []).push(v);
      process.stderr.write(`round ${round + 1}/${rounds} ${name}: first frame ` +
                           `${r.result['navigation to the first presented frame'].toFixed(0)} ms\n`);
    }
  }
  for (const s of servers) s.close();

  const names = pages.map(([n]) => n);
  const games = names.filter((n) => n !== 'triangle');
  const fmt = (v, unit) => (Number.isFinite(v) ? `${v.toFixed(1)} ${unit}` : '-');
  console.log(`${rounds} rounds, ${viewport.width}x${viewport.height} at ${viewport.deviceScaleFactor}x, ` +
              `CPU over ${measuredFrames} frames; medians\n`);
  console.log(`| measure | ${names.join(' | ')} | ${games.map((g) => `${g} / triangle`).join(' | ')} |`);
  console.log('|---'.repeat(1 + names.length + games.length) + '|');
  for (const [measure, unit] of Object.entries(kUnits)) {
    const m = Object.fromEntries(names.map((n) => [n, median(results[n].map((r) => r[measure]))]));
    const ratios = games.map((g) => (m.triangle > 0 ? `${(m[g] / m.triangle).toFixed(2)}x` : '-'));
    console.log(`| ${measure} | ${names.map((n) => fmt(m[n], unit)).join(' | ')} | ${ratios.join(' | ')} |`);
  }
  for (const g of games) {
    console.log(`\nstart-up of ${g} (medians; "at" is on the page's clock, the rest how long each step took):`);
    for (const [k, v] of Object.entries(steps[g])) console.log(`  ${k}: ${fmt(median(v), 'ms')}`);
  }
  for (const n of names) {
    console.log(`first-frame times, ${n}: ` +
                results[n].map((r) => r['navigation to the first presented frame'].toFixed(0)).join(' '));
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
