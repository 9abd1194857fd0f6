// The browser build end to end, in Debian's headless chromium as a phone (360×640 points at two
// device pixels, touch): loading, touch play with one and two fingers, pause on a hidden page,
// saves across a reload, offline play, the bot's page against the desktop's summary line, and
// the saves of its win across a reload.
// Screenshots of each step go to $DUCKRAIL_WEB_SHOTS (default build-web-cmake/e2e-shots).
//
//   node web/tests/e2e.mjs            (after make web)
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { decodePng, launch, parseState, phone, serve, share, siteFolder, state, until } from './harness.mjs';

const site = siteFolder();
const shots = process.env.DUCKRAIL_WEB_SHOTS || new URL('../../build-web-cmake/e2e-shots', import.meta.url).pathname;
mkdirSync(shots, { recursive: true });

const results = [];
async function step(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`FAIL  ${name}: ${error.message}`);
  }
}
function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The FIRE button's face (device pixels of the 720×1280 picture) and the HUD's red.
const kFireFace = { x: 500, y: 990, w: 100, h: 100 };
const isFireRed = (r, g, b) => r > 110 && g < 80 && b < 80;
// The middle of the HUD's settings button, whose gear is a character of the font outside Latin-1.
const kGearFace = { x: 550, y: 202, w: 40, h: 40 };
const isGlyphWhite = (r, g, b) => r > 200 && g > 200 && b > 200;
// The FIRE button's middle, in page points.
const kFire = { x: 276, y: 520 };

async function picture(page, name) {
  const png = await page.screenshot({ path: join(shots, name + '.png') });
  return decodePng(png);
}

async function gameState(page) {
  return parseState(await state(page));
}

// One or more fingers through DevTools' touch events, as a phone's screen sends them.
async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
// A finger's tap, held for a few frames as a person's is.
async function tap(cdp, at) {
  await touch(cdp, 'touchStart', [[at.x, at.y, 1]]);
  await new Promise((ok) => setTimeout(ok, 80));
  await touch(cdp, 'touchEnd', []);
}
async function drag(cdp, from, to, steps, extra = []) {
  await touch(cdp, 'touchStart', [[from.x, from.y, 1], ...extra]);
  for (let i = 1; i <= steps; ++i) {
    const x = from.x + ((to.x - from.x) * i) / steps, y = from.y + ((to.y - from.y) * i) / steps;
    await touch(cdp, 'touchMove', [[x, y, 1], ...extra]);
    await new Promise((ok) => setTimeout(ok, 30));
  }
}

// The desktop's summary line for the same bot session, when the desktop build is there.
function desktopLine() {
  const exe = process.env.DUCKRAIL_DESKTOP || new URL('../../build/bin/duckrail', import.meta.url).pathname;
  if (!existsSync(exe)) return null;
  const out = execFileSync(exe, ['--autoplay', '--bot', 'perfect', '--level', '1', '--headless', '--quiet'],
                           { encoding: 'utf8', env: { ...process.env, DUCKRAIL_DATA_DIR: join(shots, 'desktop-data') } });
  return out.split('\n').find((line) => line.startsWith('autoplay: level=')) || null;
}

const server = await serve(site);
const browser = await launch();
try {
  const context = await phone(browser);
  // The sound the page sends to its speakers, tapped: the loudest sample of the last moments.
  await context.addInitScript(() => {
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (target, ...rest) {
      const result = connect.call(this, target, ...rest);
      if (target instanceof AudioDestinationNode && !window.soundTap) {
        const analyser = target.context.createAnalyser();
        analyser.fftSize = 2048;
        connect.call(this, analyser);
        window.soundTap = analyser;
        window.soundPeak = 0;
        const samples = new Float32Array(analyser.fftSize);
        setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          for (const v of samples) window.soundPeak = Math.max(window.soundPeak, Math.abs(v));
        }, 20);
      }
      return result;
    };
  });
  let page = await context.newPage();
  const cdp = await context.newCDPSession(page);

  await step('the page shows the loading bar, then the game', async () => {
    // A slow line, so that the bar is seen filling.
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20,
                                                          downloadThroughput: 2e6, uploadThroughput: 1e6 });
    await page.goto(server.url + 'index.html');
    const bar = await until(() => page.evaluate(() => {
      const fill = parseFloat(document.getElementById('fill').style.width) || 0;
      return document.getElementById('loading').style.display !== 'none' && fill > 5 ? fill : 0;
    }), 'the loading bar to fill', 20000);
    const loading = await picture(page, '01-loading');
    check(share(loading, { x: 100, y: 600, w: 520, h: 80 }, (r, g, b) => b > 180 && r < 100) > 0.3,
          'no loading screen in the picture');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await until(async () => (await gameState(page))?.level === 1, 'level 1 to run', 60000);
    await until(() => page.evaluate(() => document.getElementById('loading').style.display === 'none'),
                'the loading screen to go');
    await page.waitForTimeout(500);
    const game = await picture(page, '02-game');
    check(game.width === 720 && game.height === 1280, `the picture is ${game.width}×${game.height}, not 720×1280`);
    check(share(game, kFireFace, isFireRed) > 0.3, 'the HUD\'s FIRE button is not in the picture');
    console.log(`      the bar reached ${bar.toFixed(0)} % while loading`);
  });

  await step('a touch tap starts level 1 and a tap on FIRE fires', async () => {
    const before = await gameState(page);
    check(before && before.level === 1 && before.shots === 0, `unexpected start: ${await state(page)}`);
    const tutorial = (image) => share(image, { x: 60, y: 440, w: 600, h: 50 }, (r, g, b) => r > 235 && g > 235 && b > 235);
    check(tutorial(await picture(page, '02-game')) > 0.05, 'no shoot tutorial before the first tap');
    const sound = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
    const soundBefore = await sound();
    await tap(cdp, { x: 180, y: 300 });
    await page.waitForTimeout(300);
    check((await gameState(page)).level === 1, 'the tap left level 1');
    const soundAfter = await until(async () => { const s = await sound(); return s === 'running' && s; },
                                   'the sound to run after the first touch', 3000);
    check(tutorial(await picture(page, '03-started')) < 0.01, 'the shoot tutorial stayed after the first tap');
    await page.evaluate(() => { window.soundPeak = 0; });
    // The hunter rides to the first platform first; a player taps FIRE again until the gun is up.
    const after = await until(async () => {
      await tap(cdp, kFire);
      const s = await gameState(page);
      return s.shots > before.shots && s;
    }, 'a shot after a tap on FIRE', 10000);
    await page.waitForTimeout(300);
    const peak = await page.evaluate(() => window.soundPeak || 0);
    check(peak > 0.01, `the shot was silent (loudest sample ${peak})`);
    await picture(page, '03-fired');
    console.log(`      loudest sample after the shot ${peak.toFixed(3)}`);
    console.log(`      shots fired ${before.shots} -> ${after.shots}; sound ${soundBefore} before the first touch, ${soundAfter} after`);
  });

  await step('a touch drag turns the view', async () => {
    await page.waitForTimeout(300);
    const before = await gameState(page);
    await drag(cdp, { x: 120, y: 300 }, { x: 240, y: 300 }, 12);
    await touch(cdp, 'touchEnd', []);
    await page.waitForTimeout(300);
    const after = await gameState(page);
    check(Math.abs(after.yaw - before.yaw) > 1, `the yaw stayed at ${before.yaw} (now ${after.yaw})`);
    await picture(page, '04-dragged');
    console.log(`      hunter yaw ${before.yaw} -> ${after.yaw}`);
  });

  await step('one finger drags to aim while another taps FIRE', async () => {
    const before = await gameState(page);
    await drag(cdp, { x: 240, y: 300 }, { x: 140, y: 320 }, 6);
    const held = [[140, 320, 1]];
    await touch(cdp, 'touchStart', [...held, [kFire.x, kFire.y, 2]]);
    await page.waitForTimeout(80);
    await touch(cdp, 'touchEnd', held);
    await drag(cdp, { x: 140, y: 320 }, { x: 100, y: 320 }, 6);
    await touch(cdp, 'touchEnd', []);
    await page.waitForTimeout(300);
    const after = await gameState(page);
    check(Math.abs(after.yaw - before.yaw) > 1, `the yaw stayed at ${before.yaw}`);
    check(after.shots > before.shots, `no shot from the second finger (${before.shots} -> ${after.shots})`);
    const shot = await picture(page, '05-two-fingers');
    check(share(shot, kGearFace, isGlyphWhite) > 0.05, 'the settings button shows no gear (a character the page\'s font lacks)');
    console.log(`      yaw ${before.yaw} -> ${after.yaw}, shots ${before.shots} -> ${after.shots}`);
  });

  await step('a hidden page pauses the game and silences it', async () => {
    // Headless chromium never hides a page of its own (no tab strip, no minimised window): the
    // page is told it is hidden, through the same event a phone's browser sends.
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    check(!(await gameState(page)).paused, 'paused before the page was hidden');
    await setHidden(true);
    const paused = await until(async () => { const s = await gameState(page); return s.paused && s; },
                               'the pause on the hidden page', 5000);
    const sound = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none');
    await setHidden(false);
    check(sound !== 'running', 'the sound kept running on the hidden page');
    await page.waitForTimeout(300);
    const shown = await picture(page, '06-paused');
    check((await gameState(page)).paused, 'the pause did not last after the page came back');
    check(share(shown, kFireFace, isFireRed) < 0.3, 'the FIRE button still shows over the pause');
    console.log(`      ${paused.paused ? 'paused' : ''}, sound ${sound}`);
  });

  await step('the saves survive a reload', async () => {
    const saved = await page.evaluate(() => FS.readdir('/saves').filter((f) => !f.startsWith('.')));
    check(saved.some((f) => f.endsWith('.db') || f.endsWith('.sqlite')), `no store in the saves: ${saved}`);
    const before = await savedValues(page);
    check(before.LEVEL >= 1, `no LEVEL saved: ${JSON.stringify(before)}`);
    await page.reload();
    await until(async () => (await gameState(page))?.level >= 1, 'the game after the reload', 60000);
    const after = await savedValues(page);
    check(after.LEVEL === before.LEVEL && after.GEM === before.GEM,
          `LEVEL/GEM ${JSON.stringify(before)} became ${JSON.stringify(after)}`);
    await picture(page, '07-reloaded');
    console.log(`      saved ${JSON.stringify(after)}`);
  });

  await step('with the network cut after the first load the game still starts', async () => {
    await until(() => page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker', 20000);
    await context.setOffline(true);
    await page.reload();
    await until(async () => (await gameState(page))?.level >= 1, 'the game offline', 60000);
    await page.waitForTimeout(500);
    const offline = await picture(page, '08-offline');
    check(share(offline, kFireFace, isFireRed) > 0.3, 'the HUD is not in the offline picture');
    await context.setOffline(false);
  });

  await step('the picture keeps inside a notched screen\'s safe area', async () => {
    const notched = await phone(browser);
    const phonePage = await notched.newPage();
    const session = await notched.newCDPSession(phonePage);
    await session.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 40, bottom: 30, left: 0, right: 0 } });
    await phonePage.goto(server.url + 'index.html');
    await until(async () => (await gameState(phonePage))?.level >= 1, 'the game', 60000);
    await phonePage.waitForTimeout(500);
    const box = await phonePage.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom };
    });
    check(box.top === 40 && box.bottom === 610, `the picture spans ${box.top}-${box.bottom}, not 40-610`);
    const shot = await picture(phonePage, '10-notched');
    const dark = (r, g, b) => r < 10 && g < 10 && b < 10;
    check(share(shot, { x: 0, y: 0, w: 720, h: 78 }, dark) > 0.95, 'the picture reaches under the notch');
    check(share(shot, { x: 0, y: 1222, w: 720, h: 58 }, dark) > 0.95, 'the picture reaches under the bottom corners');
    await notched.close();
  });

  await step('a new build replaces the cached one', async () => {
    const cachesNow = () => page.evaluate(() => caches.keys());
    const [old] = await cachesNow();
    check(old && old.startsWith('duckrail-'), `no cache of the build: ${await cachesNow()}`);
    const sw = readFileSync(join(site, 'sw.js'), 'utf8');
    const version = /kVersion = '(\w+)'/.exec(sw)[1];
    server.overrides.set('/sw.js', sw.replace(version, 'next' + version.slice(4)));
    // From a plain page of the same site, so that the game's frames do not slow the install.
    await page.goto(server.url + 'manifest.webmanifest');
    const started = Date.now();
    await page.evaluate(() => { navigator.serviceWorker.getRegistration().then((r) => r.update()); });
    const after = await until(async () => {
      const names = await cachesNow();
      return names.length === 1 && names[0] !== old && names;
    }, 'the new build to take over the cache', 120000);
    const tookOver = (Date.now() - started) / 1000;
    await page.goto(server.url + 'index.html');
    await until(async () => (await gameState(page))?.level >= 1, 'the game from the new cache', 60000);
    server.overrides.clear();
    console.log(`      ${old} -> ${after[0]} in ${tookOver.toFixed(1)} s; the game again ${((Date.now() - started) / 1000 - tookOver).toFixed(1)} s later`);
  });

  // The bot's session plays against the player's saves (keep-progress=1), in a fresh context of
  // its own, whose saves the next step reloads. The bot's session is the same at any size: a
  // quarter of the pixels draws it sooner on this machine's software GL.
  const small = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 1,
                                           hasTouch: true, isMobile: true });
  const bot = await small.newPage();
  let line = null;
  await step('the bot\'s page wins level 1 with the desktop\'s summary line', async () => {
    bot.on('console', (m) => { if (m.text().startsWith('autoplay: level=')) line = line || m.text(); });
    await bot.goto(server.url + 'index.html?autoplay=perfect&level=1&runs=1&keep-progress=1');
    await until(() => line, 'the summary line', 600000);
    const ended = await until(() => bot.evaluate(() => document.getElementById('message').style.display === 'flex'),
                              'the page to say the session ended', 10000);
    check(ended, 'no word that the session ended');
    await picture(bot, '09-autoplay');
    console.log(`      page:    ${line}`);
    check(/result=won/.test(line), 'the bot did not win');
    const desktop = desktopLine();
    if (!desktop) {
      console.log('      (no desktop build at build/bin/duckrail to compare with)');
      return;
    }
    console.log(`      desktop: ${desktop}`);
    // The outcome must be the same; the scene's hash (every object's exact position) and the
    // run's time may move with the last bits of WebAssembly's floating point against the
    // desktop's (its maths library differs), so they are compared and said.
    const inPage = summaryFields(line), onDesk = summaryFields(desktop);
    for (const key of new Set([...Object.keys(inPage), ...Object.keys(onDesk)])) {
      if (key === 'hash' || key === 'time') continue;
      check(inPage[key] === onDesk[key], `${key} is ${inPage[key]} in the page and ${onDesk[key]} on the desktop`);
    }
    const apart = Math.abs(+inPage.time - +onDesk.time);
    check(apart <= 0.25, `the run took ${inPage.time} s in the page and ${onDesk.time} s on the desktop`);
    console.log(`      time ${apart === 0 ? 'the same' : `${apart.toFixed(2)} s apart`}; ` +
                `hash ${inPage.hash === onDesk.hash ? 'the same' : 'differs'}`);
  });

  await step('after the bot\'s win a reload keeps LEVEL and GEM', async () => {
    check(line && /result=won/.test(line), 'no won session to reload after');
    const won = summaryFields(line);
    await until(() => bot.evaluate(() => !Module.savesWriting()), 'the saves to be written back', 10000);
    await bot.goto(server.url + 'index.html');
    await until(async () => (await gameState(bot))?.level >= 1, 'the game after the reload', 60000);
    const saved = await savedValues(bot);
    // The gems are added at the throw's end; "LEVEL" moves on only with the win panel's next
    // button, which a session of one run never presses: the level won is the level to play.
    check(saved.GEM === +won.gem && saved.LEVEL === +won.level,
          `the reload has ${JSON.stringify(saved)} after ${line}`);
    check((await gameState(bot)).level === +won.level, `the reload plays ${await state(bot)}`);
    await bot.waitForTimeout(500);
    const shown = await picture(bot, '11-reloaded-after-win');
    const face = { x: kFireFace.x / 2, y: kFireFace.y / 2, w: kFireFace.w / 2, h: kFireFace.h / 2 };
    check(share(shown, face, isFireRed) > 0.3, 'the HUD\'s FIRE button is not in the picture after the reload');
    console.log(`      saved ${JSON.stringify(saved)}`);
  });
  await small.close();
} finally {
  await browser.close();
  await server.close();
}

// The summary line's fields by name.
function summaryFields(line) {
  return Object.fromEntries(line.replace(/^autoplay: /, '').split(' ').map((kv) => kv.split('=')));
}

async function savedValues(page) {
  const line = await page.evaluate(() => Module.UTF8ToString(Module._duckrail_saved()));
  return Object.fromEntries(line.split(' ').filter(Boolean).map((kv) => kv.split('=')).map(([k, v]) => [k, +v]));
}

const failed = results.filter((r) => !r.ok).length;
console.log(`e2e: ${results.length - failed} of ${results.length} passed; screenshots in ${shots}`);
process.exit(failed ? 1 : 0);
