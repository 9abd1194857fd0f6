// The browser build's figures, measured here in headless chromium as a phone (360×640 @2×):
//  - download: what the first load fetches, raw, gzip -9 and brotli -11 (node's zlib);
//  - first frame: from the page's start (navigation) to the game's first drawn frame, the
//    median of three fresh loads;
//  - the game's CPU frame (its own frame function, timed inside the page) and the page's frame
//    rate, over 15 s of the bot playing level 8;
//  - the program's memory (the wasm heap only grows, so its size at the end is its peak).
//
//   node web/tests/figures.mjs        (after make web)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { launch, phone, serve, siteFolder, until } from './harness.mjs';

const site = siteFolder();
const firstLoad = ['index.html', 'duckrail.js', 'duckrail.wasm', 'duckrail.data', 'manifest.webmanifest',
                   'sw.js', 'icons/icon-192.png'];
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';

let raw = 0, gz = 0, br = 0;
for (const file of firstLoad) {
  const bytes = readFileSync(join(site, file));
  const g = gzipSync(bytes, { level: 9 }).length;
  const b = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += bytes.length; gz += g; br += b;
  console.log(`download  ${file.padEnd(22)} ${mb(bytes.length).padStart(9)} raw ${mb(g).padStart(9)} gzip ${mb(b).padStart(9)} brotli`);
}
console.log(`download  all of the first load      ${mb(raw)} raw, ${mb(gz)} gzip (goal 2.0), ${mb(br)} brotli (goal 1.5)`);

const server = await serve(site);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 3; ++i) {
    const context = await phone(browser);
    const page = await context.newPage();
    await page.goto(server.url + 'index.html');
    firsts.push(await until(() => page.evaluate(() => window.Module && Module.firstFrameAt), 'the first frame', 60000));
    await context.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`first frame ${firsts.map((t) => t.toFixed(0)).join(', ')} ms after the page's start; median ${firsts[1].toFixed(0)} ms (goal 1500)`);

  const context = await phone(browser);
  const page = await context.newPage();
  await page.goto(server.url + 'index.html?autoplay=perfect&level=8&runs=1');
  await until(() => page.evaluate(() => window.Module && Module.firstFrameAt), 'level 8', 60000);
  await page.waitForTimeout(2000);
  await page.evaluate(() => Module._duckrail_frame_stats(1));
  const fps = await page.evaluate(() => new Promise((done) => {
    let frames = 0;
    const start = performance.now();
    const count = () => {
      ++frames;
      if (performance.now() - start < 15000) requestAnimationFrame(count);
      else done(frames / ((performance.now() - start) / 1000));
    };
    requestAnimationFrame(count);
  }));
  const stats = Object.fromEntries((await page.evaluate(() => Module.UTF8ToString(Module._duckrail_frame_stats(0))))
    .split(' ').map((kv) => kv.split('=')).map(([k, v]) => [k, +v]));
  console.log(`game frame (CPU) over ${stats.frames} frames of level 8: median ${stats.median.toFixed(2)} ms, p95 ${stats.p95.toFixed(2)} ms (goal: median 2 ms)`);
  console.log(`page      ${fps.toFixed(1)} frames per second (goal 55)`);
  console.log(`heap      ${mb(stats.heap)} of wasm memory at its peak (goal 64 MB)`);
} finally {
  await browser.close();
  await server.close();
}
