// The page's side of the game (put before the compiled program): the command line from the
// page's address, the saves kept in the browser's IndexedDB, sound and pause with the page's
// visibility.
'use strict';

// The bot's options the address may carry, as the desktop's flags:
//   index.html?autoplay=perfect&level=1&runs=1&seed=7&taps=40
// and keep-progress=1 (--keep-progress): the bot's session plays against the player's saves.
Module.arguments = (function () {
  const query = new URLSearchParams(self.location ? self.location.search : '');
  const args = [];
  const number = /^[0-9]{1,9}$/;
  if (query.has('autoplay')) {
    args.push('--autoplay');
    const bot = query.get('autoplay');
    if (bot === 'perfect' || bot === 'human' || bot === 'idle') args.push('--bot', bot);
    if (query.get('keep-progress') === '1') args.push('--keep-progress');
  }
  for (const name of ['level', 'runs', 'seed', 'taps', 'frames']) {
    const value = query.get(name);
    if (value !== null && number.test(value)) args.push('--' + name, value);
  }
  return args;
})();

// The data folder: in memory while the game runs, filled from IndexedDB before it starts and
// written back after every save commit (engine/storage/write_back_page.cpp) and when the page
// is hidden or left.
const kSaves = '/saves';
let writing = false;
let writeAgain = false;
Module.writeBackSaves = function () {
  if (writing) {
    writeAgain = true;
    return;
  }
  writing = true;
  FS.syncfs(false, function (error) {
    writing = false;
    if (error) console.warn('saves: the browser refused to store them:', error);
    if (writeAgain) {
      writeAgain = false;
      Module.writeBackSaves();
    }
  });
};
// True while the saves are being written back (the end-to-end test waits for it to reload).
Module.savesWriting = function () {
  return writing;
};
Module.savesReady = false;
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir(kSaves);
  FS.mount(IDBFS, {}, kSaves);
  ENV.DUCKRAIL_DATA_DIR = kSaves;
  addRunDependency('saves');
  FS.syncfs(true, function (error) {
    // Without IndexedDB (a private window that refuses it) the game plays with saves that last
    // as long as the page.
    if (error) console.warn('saves: the browser keeps none between visits:', error);
    Module.savesReady = true;
    removeRunDependency('saves');
  });
});

// Sound: browsers start it only after a gesture; SDL resumes its audio context on the first
// touch, key or click. A hidden page is silent at once (its frames stop, the game pauses
// when they start again) and the saves are written back.
function audioContext() {
  return Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext : null;
}
document.addEventListener('visibilitychange', function () {
  const context = audioContext();
  if (document.hidden) {
    if (context && context.state === 'running') context.suspend();
    if (Module.savesReady) Module.writeBackSaves();
  } else if (context && context.state === 'suspended') {
    context.resume();
  }
});
self.addEventListener('pagehide', function () {
  if (Module.savesReady) Module.writeBackSaves();
});

// The picture is drawn at the device's pixels, up to twice the page's: a phone of three device
// pixels to the point would draw more than twice as many pixels for no visible gain, at the cost
// of its frame rate.
const kPixelRatioCap = 2;
(function () {
  const real = Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio') ||
               Object.getOwnPropertyDescriptor(self, 'devicePixelRatio');
  if (!real || !real.get) return;
  Object.defineProperty(self, 'devicePixelRatio', {
    configurable: true,
    get: function () { return Math.min(real.get.call(self), kPixelRatioCap); },
  });
})();

// The first frame: the loading screen goes once the game has drawn.
Module.postRun = Module.postRun || [];
Module.postRun.push(function () {
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      Module.firstFrameAt = performance.now();
      if (Module.onGameShown) Module.onGameShown();
    });
  });
});
