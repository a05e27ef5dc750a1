// The web version's tests, in headless Chromium (WebGL2 on SwiftShader), through the page as
// a player uses it: clicks and touches on the canvas, reloads, the page hidden. The game's
// script driver (window.skyreach.command) reads the game's state where a test needs it exact.
//   node run.js [BUILD_DIR]             every test; exit status 1 when one fails
//   node run.js [BUILD_DIR] --measure   the measurements of docs/web.md instead
//   node run.js [BUILD_DIR] --only=WORDS the tests whose names hold WORDS
// CHROMIUM names the browser (default /usr/bin/chromium); SKYREACH_SHOTS a folder for the
// screenshots the tests take.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('./chromium.js');
const { serve } = require('./serve.js');

const buildDir = path.resolve(process.argv.slice(2).find((a) => !a.startsWith('--')) ||
                              path.join(__dirname, '../../build/web'));
const measure = process.argv.includes('--measure');
const only = (process.argv.find((a) => a.startsWith('--only=')) || '').slice(7); // a test's words
const shots = process.env.SKYREACH_SHOTS || '';
const kDesk = { width: 1280, height: 720 };
const kPhone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// A page of the game with its console watched: any console error or uncaught exception is
// a failure of the test that opened it.
async function openGame(browser, base, viewport, query = '', beforeLoad = null) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.setViewport(viewport);
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console error: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  await page.goto(`${base}/?nosw${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.skyreach && window.skyreach.firstFrameAt,
                             { timeout: 90000 });
  return { page, problems };
}

const command = (page, line) => page.evaluate((l) => window.skyreach.command(l), line);
async function value(page, line) {
  const out = (await command(page, line)).trim();
  if (out.startsWith('error')) throw new Error(`${line}: ${out}`);
  return out.slice(out.lastIndexOf('=') + 1).trim();
}
const score = async (page) => Number(await value(page, 'static MYSpawnManager.currScoreInt'));
const frames = (page) => page.evaluate(() => window.skyreach.frames);

async function waitFor(what, test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    if (await test()) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(250);
  }
}

// The share of the canvas that is not one flat colour, from a screenshot: a drawn menu has
// text, buttons and the tunnel; a dead canvas is all one colour.
async function drawnShare(page, name) {
  const file = path.join(shots || os.tmpdir(), `skyreach-web-${name}.png`);
  await page.screenshot({ path: file });
  return page.evaluate(async (w, h) => {
    const c = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 64; copy.height = 36;
    const g = copy.getContext('2d');
    await new Promise((r) => requestAnimationFrame(r));
    g.drawImage(c, 0, 0, 64, 36);
    const d = g.getImageData(0, 0, 64, 36).data;
    const first = [d[0], d[1], d[2]];
    let differ = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (Math.abs(d[i] - first[0]) + Math.abs(d[i + 1] - first[1]) + Math.abs(d[i + 2] - first[2]) > 24) differ++;
    }
    return differ / (64 * 36);
  });
}

// Where the controls are, as shares of the canvas (the layout scales from 1024 x 768 by
// height and is centred, so at the phone's 21:9 they keep their place around the middle).
function at(viewport, fx, fy) {
  return { x: viewport.width / 2 + (fx - 0.5) * viewport.height * (1280 / 720),
           y: viewport.height * fy };
}
const kPlay = [0.5, 281 / 720];
const kSurvival = [355 / 1280, 370 / 720];
const kMineUnlock = [925 / 1280, 480 / 720];
const kUnlockShare = [514 / 1280, 472 / 720];

async function press(page, viewport, where) {
  const p = at(viewport, where[0], where[1]);
  if (viewport.hasTouch) {
    await page.touchscreen.tap(p.x, p.y);
  } else {
    await page.mouse.click(p.x, p.y);
  }
  await sleep(700);
}

async function startSurvival(page, viewport) {
  await press(page, viewport, kPlay);
  await press(page, viewport, kSurvival);
  await waitFor('the run to fly', async () => (await score(page)) > 0, 30000);
}

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

test('the page loads with no console error and draws the menu', async (ctx) => {
  const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk);
  await sleep(1000);
  const share = await drawnShare(page, 'menu-1280x720');
  if (share < 0.1) throw new Error(`the menu drew on only ${(share * 100).toFixed(1)} % of the canvas`);
  const size = await page.evaluate(() => [canvas.width, canvas.height]);
  if (size[0] !== 1280 || size[1] !== 720) throw new Error('canvas ' + size + ', not 1280x720');
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

test('a click on Play and on Survival starts a run whose score grows, and a crash shows the offer',
     async (ctx) => {
  const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk, '&seed=7');
  await startSurvival(page, kDesk);
  const first = await score(page);
  await sleep(1500);
  const later = await score(page);
  if (!(later > first)) throw new Error(`the score stood at ${first} -> ${later}`);
  await drawnShare(page, 'flight-1280x720');
  // Nobody steers: the ship meets an obstacle and the continue offer opens.
  await waitFor('the continue offer', async () =>
    (await value(page, 'count ContinueOffer')) === '1', 60000);
  await drawnShare(page, 'offer-1280x720');
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

const analyticsLines = (page) => page.evaluate(() => {
  try {
    return FS.readFile('/persist/analytics.jsonl', { encoding: 'utf8' }).split('\n').filter((l) => l);
  } catch (e) {
    return [];
  }
});

test('every value the game confirmed, and the analytics file, are there after a reload', async (ctx) => {
  let { page, problems } = await openGame(ctx.browser, ctx.base, kDesk);
  // The launch's analytics lines are written from the event loop, after the frames that sent
  // them.
  await waitFor('the launch\'s analytics lines', async () => (await analyticsLines(page)).length > 0, 10000);
  const values = { webTestInt: ['int', '-2147483648'], webTestText: ['string', 'naïve ✈ ship'],
                   musicOn: ['int', '0'] };
  for (const [key, [kind, v]] of Object.entries(values)) {
    const out = await command(page, `pref set ${key} ${kind} "${v}"`);
    if (out.startsWith('error')) throw new Error(out);
  }
  const linesBefore = await analyticsLines(page);
  // No waiting for the write to finish: one frame, and the page goes.
  const f = await frames(page);
  await page.waitForFunction((n) => window.skyreach.frames > n, {}, f);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.skyreach && window.skyreach.firstFrameAt, { timeout: 90000 });
  for (const [key, [, v]] of Object.entries(values)) {
    const got = await value(page, `pref get ${key}`);
    if (got !== v && got !== `"${v}"`) throw new Error(`${key} reads ${got} after the reload, not ${v}`);
  }
  // The first launch's lines (each with its time to the millisecond) open the file still.
  const linesAfter = await analyticsLines(page);
  if (linesAfter.slice(0, linesBefore.length).join('\n') !== linesBefore.join('\n')) {
    throw new Error(`the analytics file lost the first launch's ${linesBefore.length} lines`);
  }
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

test('the run pauses when the page is hidden', async (ctx) => {
  const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk, '&seed=3');
  await startSurvival(page, kDesk);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: false, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const held = await score(page);
  await sleep(1500);
  const after = await score(page);
  if (after !== held) throw new Error(`the score went on from ${held} to ${after} after the page was hidden`);
  const menu = await value(page, 'static MYSpawnManager.currMenuMode');
  if (menu !== '1') throw new Error('the pause menu is not up (menu mode ' + menu + ')');
  await drawnShare(page, 'paused-1280x720');
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

test('the browser\'s back pauses a run as the phone\'s back does, and stays on the page',
     async (ctx) => {
  const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk, '&seed=3');
  await startSurvival(page, kDesk);
  const url = page.url();
  await page.evaluate(() => history.back());
  await waitFor('the pause menu', async () =>
    (await value(page, 'static MYSpawnManager.currMenuMode')) === '1', 5000);
  const held = await score(page);
  await sleep(1000);
  if ((await score(page)) !== held) throw new Error('the run went on after the back button');
  if (page.url() !== url) throw new Error('the back button left the page for ' + page.url());
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

test('share to unlock goes through the browser\'s share sheet with the picture and unlocks Mine',
     async (ctx) => {
  // The browser's sheet, as a phone's browser has it: it records what it was given and
  // answers that the player shared.
  const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk, '', () => {
    navigator.canShare = (d) => !!d;
    navigator.share = (d) => {
      window.sharedWith = { title: d.title, text: d.text,
                            files: (d.files || []).map((f) => [f.name, f.type, f.size]) };
      return Promise.resolve();
    };
  });
  await press(page, kDesk, kPlay);
  await press(page, kDesk, kMineUnlock);
  await press(page, kDesk, kUnlockShare);
  await waitFor('the share', () => page.evaluate(() => !!window.sharedWith), 10000);
  const shared = await page.evaluate(() => window.sharedWith);
  if (shared.files.length !== 1 || shared.files[0][1] !== 'image/png' || !(shared.files[0][2] > 1000)) {
    throw new Error('the share had no picture: ' + JSON.stringify(shared));
  }
  await waitFor('Mine to unlock', async () => (await value(page, 'pref get unlockmine')) === '2', 10000);
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

// The documents' host is another origin: the browser lets the game read it only when it allows
// cross-origin reads. With them, the poster downloads and shows; without, the game goes on as
// without a network; a document past its cap (1 MiB) is refused as on the desktop.
test('the poster downloads from a host that allows cross-origin reads, within the document cap',
     async (ctx) => {
  const docs = fs.mkdtempSync(path.join(os.tmpdir(), 'skyreach-docs-'));
  fs.copyFileSync(path.join(buildDir, 'icon-512.png'), path.join(docs, 'poster.png'));
  const results = [];
  for (const [cors, big] of [[true, false], [false, false], [true, true]]) {
    const host = await serve(docs, 0, { cors });
    const origin = `http://127.0.0.1:${host.address().port}`;
    fs.writeFileSync(path.join(docs, 'promo.csv'),
                     `${origin}/poster.png,https://example.com/a,https://example.com/i,Another game,true` +
                     (big ? ',' + ' '.repeat(1100000) : ''));
    const { page, problems } = await openGame(ctx.browser, ctx.base, kDesk,
                                              `&promo-url=${encodeURIComponent(origin + '/promo.csv')}`);
    let shown = false;
    const end = Date.now() + 8000;
    while (!shown && Date.now() < end) {
      shown = (await value(page, 'count marketingCanvas')) === '1';
      if (!shown) await sleep(250);
    }
    if (shown) await drawnShare(page, 'poster-1280x720');
    results.push([cors, shown, problems.filter((p) => !/CORS|promo.csv|Failed to load/.test(p))]);
    await page.close();
    host.close();
  }
  fs.rmSync(docs, { recursive: true, force: true });
  const [[, withCors, errorsA], [, withoutCors, errorsB], [, overCap, errorsC]] = results;
  if (!withCors) throw new Error('the poster did not show from a host that allows cross-origin reads');
  if (withoutCors) throw new Error('the poster showed from a host the browser may not read');
  if (overCap) throw new Error('the poster showed from a document past the 1 MiB cap');
  const errors = errorsA.concat(errorsB, errorsC);
  if (errors.length) throw new Error(errors.join('; '));
});

test('after the first visit the game plays with its server gone (the service worker\'s cache)',
     async (ctx) => {
  // A server of its own, to stop.
  const own = await serve(buildDir, 0);
  const base = `http://127.0.0.1:${own.address().port}`;
  const page = await ctx.browser.newPage();
  await page.setViewport(kDesk);
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  await page.goto(`${base}/`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.skyreach && window.skyreach.firstFrameAt, { timeout: 90000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor('the cache to hold the game', () => page.evaluate(async () => {
    const names = await caches.keys();
    if (names.length !== 1) return false;
    const cache = await caches.open(names[0]);
    return (await cache.keys()).length >= 9;
  }), 30000);
  own.closeAllConnections();
  await new Promise((r) => own.close(r));
  const gone = await fetch(`${base}/index.html`).then(() => false, () => true);
  if (!gone) throw new Error('the server still answers');
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.skyreach && window.skyreach.firstFrameAt, { timeout: 90000 });
  const share = await drawnShare(page, 'offline-1280x720');
  if (share < 0.1) throw new Error('the offline page drew too little');
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

test('on a phone (844x390 at 3x, touch only) taps start a run at the capped pixel ratio',
     async (ctx) => {
  const { page, problems } = await openGame(ctx.browser, ctx.base, kPhone, '&seed=5');
  const size = await page.evaluate(() => [canvas.width, canvas.height]);
  if (size[0] !== 844 * 2 || size[1] !== 390 * 2) throw new Error('canvas ' + size + ', not 2x of 844x390');
  await drawnShare(page, 'menu-844x390');
  await startSurvival(page, kPhone);
  const first = await score(page);
  await sleep(1500);
  if (!((await score(page)) > first)) throw new Error('the score does not grow on the phone');
  await drawnShare(page, 'flight-844x390');
  if (problems.length) throw new Error(problems.join('; '));
  await page.close();
});

// ---- measurements (--measure) ----

// In a browser of its own: a profile that launched the game before may show the rate-us
// prompt over the menu (every third launch).
async function frameTimes(base, viewport, query) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyreach-chromium-'));
  const browser = await launch(dir);
  const { page } = await openGame(browser, base, viewport, query);
  await startSurvival(page, viewport);
  const [f0, t0] = await page.evaluate(() => [window.skyreach.frames, performance.now()]);
  await sleep(5000);
  const [f1, t1] = await page.evaluate(() => [window.skyreach.frames, performance.now()]);
  const metrics = await page.metrics();
  const wasm = await page.evaluate(() => Module.HEAP8.length);
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
  return { msPerFrame: (t1 - t0) / Math.max(f1 - f0, 1), jsHeapMB: metrics.JSHeapUsedSize / 1048576,
           wasmHeapMB: wasm / 1048576 };
}

// The time to the first frame beside a bare WebGL2 page is bench/web_startup_compare.js's.
async function runMeasure(ctx) {
  for (const [name, vp, q] of [['1280x720', kDesk, ''], ['844x390 at 3x, cap 2', kPhone, ''],
                               ['844x390 at 3x, no cap', kPhone, '&dpr=3'],
                               ['844x390 at 3x, cap 1.5', kPhone, '&dpr=1.5']]) {
    const r = await frameTimes(ctx.base, vp, '&seed=7&autoplay' + q);
    console.log(`in flight at ${name}: ${r.msPerFrame.toFixed(1)} ms a frame; JS heap ` +
                `${r.jsHeapMB.toFixed(1)} MB, wasm memory ${r.wasmHeapMB.toFixed(0)} MB`);
  }
}

(async () => {
  if (!fs.existsSync(path.join(buildDir, 'skyreach.wasm'))) {
    console.error(`no web build in ${buildDir}: cmake --preset web && cmake --build --preset web`);
    process.exit(2);
  }
  const server = await serve(buildDir, 0);
  const base = `http://127.0.0.1:${server.address().port}`;
  let failed = 0;
  if (measure) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyreach-chromium-'));
    const browser = await launch(dir);
    try { await runMeasure({ browser, base }); } finally { await browser.close(); }
  } else {
    for (const t of tests.filter((x) => x.name.includes(only))) {
      // A fresh profile per test: nothing saved by one test is seen by the next.
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skyreach-chromium-'));
      const browser = await launch(dir);
      const begin = Date.now();
      try {
        await t.fn({ browser, base });
        console.log(`ok    ${t.name} (${((Date.now() - begin) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed++;
        console.log(`FAIL  ${t.name}: ${e.message}`);
      } finally {
        await browser.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
    const ran = tests.filter((x) => x.name.includes(only)).length;
    console.log(`web: ${ran - failed} passed, ${failed} failed`);
  }
  server.close();
  process.exit(failed ? 1 : 0);
})();
