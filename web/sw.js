// The page's service worker: it keeps one build's files so that the game plays offline after
// the first visit. Each build has its own cache (named by its files' contents); installing a new
// build fetches all of its files first, and only once it takes over are older caches removed.
'use strict';
const kVersion = '@BUILD_VERSION@';
const kCache = 'duckrail-' + kVersion;
const kFiles = [@BUILD_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(kCache)
      .then(function (cache) {
        // Past the browser's own HTTP cache: the files of this build, not a stale copy.
        return cache.addAll(kFiles.map(function (file) { return new Request(file, { cache: 'reload' }); }));
      })
      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys()
      .then(function (names) {
        return Promise.all(names.filter(function (name) {
          return name.startsWith('duckrail-') && name !== kCache;
        }).map(function (name) { return caches.delete(name); }));
      })
      .then(function () { return self.clients.claim(); }));
});

// The build's files come from its cache (the address's query, the bot's options, ignored), what
// it does not hold from the network. A new build is found by the browser's own check of this
// worker at each visit: it installs beside the old one and serves from the next load on.
self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(kCache).then(function (cache) {
      return cache.match(request, { ignoreSearch: true }).then(function (cached) {
        if (cached) return cached;
        return fetch(request);
      });
    }));
});
