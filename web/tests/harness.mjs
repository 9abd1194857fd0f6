// What the browser tests and figures share: a static server on 127.0.0.1, Debian's chromium
// with a phone's context, the game's state read from the page, and screenshots decoded to
// check their pixels.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { extname, join, normalize, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

/// Serves `root` on 127.0.0.1 at a free port; `{ url, close, requests }`. `isolated` serves it
/// cross-origin isolated (the page's clock then has its full resolution).
export async function serve(root, { isolated = false } = {}) {
  const base = resolve(root);
  const requests = [];
  // Files served in place of the folder's (a newer build's service worker, say).
  const overrides = new Map();
  const isolation = isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin',
                                  'Cross-Origin-Embedder-Policy': 'require-corp' } : {};
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(base, path === '/' ? '/index.html' : path));
    requests.push(path);
    if (overrides.has(path)) {
      const body = Buffer.from(overrides.get(path));
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
                           'Content-Length': body.length, 'Cache-Control': 'no-cache', ...isolation });
      res.end(body);
      return;
    }
    if (!file.startsWith(base)) { res.writeHead(403).end(); return; }
    try {
      const info = await stat(file);
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
                           'Content-Length': info.size, 'Cache-Control': 'no-cache', ...isolation });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, requests, overrides,
           close: () => new Promise((ok) => server.close(ok)) };
}

/// Debian's chromium: $DUCKRAIL_CHROMIUM, else the one on PATH. No browser is ever downloaded.
export function chromiumPath() {
  if (process.env.DUCKRAIL_CHROMIUM) return process.env.DUCKRAIL_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (scripts/install-web-deps installs Debian\'s)');
  }
}

/// Headless chromium that makes no connection of its own (this network refuses them).
export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // As root the sandbox cannot start: playwright then passes --no-sandbox itself.
    chromiumSandbox: process.getuid ? process.getuid() !== 0 : true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic'],
  });
}

/// A phone: 360×640 points at two device pixels each, touch.
export async function phone(browser) {
  return browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2,
                              hasTouch: true, isMobile: true });
}

/// The game's state line ("level N, shots fired S, ducks hunted D, hunter yaw Y[, paused]").
export async function state(page) {
  // Only once the program runs: before, its exports are there but not its memory.
  return page.evaluate(() => (typeof Module !== 'undefined' && Module.calledRun && Module._duckrail_state)
    ? Module.UTF8ToString(Module._duckrail_state()) : '');
}

export function parseState(line) {
  const m = /level (\d+), shots fired (\d+), ducks hunted (\d+), hunter yaw (-?[\d.]+)/.exec(line);
  if (!m) return null;
  return { level: +m[1], shots: +m[2], hunted: +m[3], yaw: +m[4], paused: line.endsWith(', paused') };
}

/// Waits until `test()` (run in node) is true, polling; throws with `what` after `ms`.
export async function until(test, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

/// Decodes a PNG screenshot (8-bit RGB or RGBA, not interlaced) into { width, height, rgba }.
export function decodePng(buffer) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (type !== 2 && type !== 6)) throw new Error('unexpected PNG');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, rgba: out };
}

/// The share of pixels in the box (device pixels) that `match(r, g, b)` accepts.
export function share(image, box, match) {
  let hits = 0, all = 0;
  for (let y = box.y; y < box.y + box.h; ++y) {
    for (let x = box.x; x < box.x + box.w; ++x) {
      const i = (y * image.width + x) * 4;
      if (match(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2])) ++hits;
      ++all;
    }
  }
  return all ? hits / all : 0;
}

/// The site folder (build-web/ unless $DUCKRAIL_WEB_SITE says otherwise), checked.
export function siteFolder() {
  const folder = process.env.DUCKRAIL_WEB_SITE || new URL('../../build-web', import.meta.url).pathname;
  if (!existsSync(join(folder, 'index.html'))) throw new Error(`no build in ${folder}: run make web`);
  return folder;
}
