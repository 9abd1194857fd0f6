// The browser build's figures, measured here in headless chromium as a phone (360×640 @2×):
//  - download: what the first load fetches, raw, gzip -9 and brotli -11 (node's zlib);
//  - first frame: from the page's start (navigation) to the game's first drawn frame, the
//    median of three fresh loads;
//  - the game's CPU frame (its own frame function, timed inside the page: median and p95), the
//    page's frame rate and the time the GPU process waits each frame for the frame's drawing
//    (software GL here: SwiftShader), over ROUNDS × SECONDS of the bot playing level 8;
//  - the program's memory (the wasm heap only grows, so its size at the end is its peak).
// The machine is shared: its load is printed with the figures. DUCKRAIL_WEB_BASE names the site
// of another build (say main's, built in another folder) measured in the same run, its loads
// taking turns with this build's, so that the two compare side by side.
//
//   node web/tests/figures.mjs                        (after make web)
//   DUCKRAIL_WEB_BASE=/path/to/other/build-web node web/tests/figures.mjs
//   ROUNDS=3 SECONDS=10 SCALES=1,1.5,2,3 node web/tests/figures.mjs
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launch, serve, siteFolder, until } from './harness.mjs';

const site = siteFolder();
const base = process.env.DUCKRAIL_WEB_BASE || '';
const rounds = Math.max(1, Number(process.env.ROUNDS) || 2);
const seconds = Math.max(1, Number(process.env.SECONDS) || 10);
// Device pixel ratios to measure the frame rate at (the page draws at most at 2).
const scales = (process.env.SCALES || '2').split(',').map(Number).filter((s) => s > 0);
const firstLoad = ['index.html', 'duckrail.js', 'duckrail.wasm', 'duckrail.data', 'manifest.webmanifest',
                   'sw.js', 'icons/icon-192.png'];
const mb = (n) => (n / 1e6).toFixed(3) + ' MB';
const load = () => `load ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`;

function download(folder, label) {
  let raw = 0, gz = 0, br = 0;
  for (const file of firstLoad) {
    const bytes = readFileSync(join(folder, file));
    const g = gzipSync(bytes, { level: 9 }).length;
    const b = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    raw += bytes.length; gz += g; br += b;
    if (!label) console.log(`download  ${file.padEnd(22)} ${mb(bytes.length).padStart(9)} raw ${mb(g).padStart(9)} gzip ${mb(b).padStart(9)} brotli`);
  }
  console.log(`download  ${(label || 'all of the first load').padEnd(28)} ${mb(raw)} raw, ${mb(gz)} gzip (goal 2.0), ${mb(br)} brotli (goal 1.5)`);
}

download(site);
if (base) download(base, 'the other build');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b), half = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
};

// One load of level 8 under the bot: the game's frame times, the frame rate and the GPU
// process's wait per frame, over `seconds` after two seconds of play.
async function play(browser, cdp, url, scale) {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: scale,
                                             hasTouch: true, isMobile: true });
  try {
    const page = await context.newPage();
    await page.goto(url + 'index.html?autoplay=perfect&level=8&runs=1');
    await until(() => page.evaluate(() => window.Module && Module.firstFrameAt), 'level 8', 60000);
    await page.waitForTimeout(2000);
    const events = [];
    const collect = (e) => events.push(...e.value);
    cdp.on('Tracing.dataCollected', collect);
    const traced = new Promise((ok) => cdp.once('Tracing.tracingComplete', ok));
    await cdp.send('Tracing.start', { transferMode: 'ReportEvents', traceConfig: { includedCategories: ['gpu.angle'] } });
    await page.evaluate(() => Module._duckrail_frame_stats(1));
    const [frames, fps] = await page.evaluate((ms) => new Promise((done) => {
      let count = 0;
      const start = performance.now();
      const next = () => {
        ++count;
        if (performance.now() - start < ms) requestAnimationFrame(next);
        else done([count, count / ((performance.now() - start) / 1000)]);
      };
      requestAnimationFrame(next);
    }), seconds * 1000);
    const line = await page.evaluate(() => Module.UTF8ToString(Module._duckrail_frame_stats(0)));
    await cdp.send('Tracing.end');
    await traced;
    cdp.off('Tracing.dataCollected', collect);
    const stats = Object.fromEntries(line.split(' ').map((kv) => kv.split('=')).map(([k, v]) => [k, +v]));
    const waits = events.filter((e) => e.ph === 'X' && e.name === 'ContextVk::finishImpl');
    const gpu = waits.length ? waits.reduce((sum, e) => sum + e.dur, 0) / 1000 / frames : NaN;
    const size = await page.evaluate(() => { const c = document.getElementById('canvas'); return `${c.width}×${c.height}`; });
    return { ...stats, fps, gpu, size };
  } finally {
    await context.close();
  }
}

// Served cross-origin isolated, so that the page's clock reads to microseconds, not to the
// tenth of a millisecond an ordinary page is given.
const server = await serve(site, { isolated: true });
const other = base ? await serve(base, { isolated: true }) : null;
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2,
                                               hasTouch: true, isMobile: true });
    const page = await context.newPage();
    await page.goto(server.url + 'index.html');
    firsts.push(await until(() => page.evaluate(() => window.Module && Module.firstFrameAt), 'the first frame', 60000));
    await context.close();
  }
  console.log(`first frame ${firsts.map((t) => t.toFixed(0)).join(', ')} ms after the page's start; median ${median(firsts).toFixed(0)} ms (goal 1500)`);

  const cdp = await browser.newBrowserCDPSession();
  const builds = [['this build', server.url], ...(other ? [['the other build', other.url]] : [])];
  console.log(`level 8 under the bot, ${rounds} × ${seconds} s per build and scale, the builds taking turns; ${load()}`);
  const results = new Map();
  for (let round = 0; round < rounds; ++round) {
    for (const scale of scales) {
      for (const [name, url] of builds) {
        const r = await play(browser, cdp, url, scale);
        const key = `${name} @${scale}`;
        if (!results.has(key)) results.set(key, []);
        results.get(key).push(r);
        console.log(`  round ${round + 1} ${key.padEnd(20)} ${r.size.padEnd(9)} game frame (CPU) median ${r.median.toFixed(2)} ms, p95 ${r.p95.toFixed(2)} ms over ${r.frames} frames; ${r.fps.toFixed(1)} fps; the GPU process waits ${r.gpu.toFixed(1)} ms a frame; ${load()}`);
      }
    }
  }
  for (const [key, runs] of results) {
    const m = median(runs.map((r) => r.median)), p = median(runs.map((r) => r.p95));
    const fps = median(runs.map((r) => r.fps)), gpu = median(runs.map((r) => r.gpu));
    console.log(`${key.padEnd(20)} game frame (CPU) median ${m.toFixed(2)} ms, p95 ${p.toFixed(2)} ms (goal: median 2 ms); page ${fps.toFixed(1)} frames per second (goal 55); GPU wait ${gpu.toFixed(1)} ms a frame (medians of ${runs.length} loads)`);
  }
  for (const [name] of builds) {
    const heap = Math.max(...[...results].filter(([key]) => key.startsWith(name)).flatMap(([, runs]) => runs.map((r) => r.heap)));
    console.log(`heap      ${mb(heap)} of wasm memory at its peak in ${name}, the largest of its loads (goal 64 MB)`);
  }
  console.log(`after the figures: ${load()}`);
} finally {
  await browser.close();
  await server.close();
  if (other) await other.close();
}
