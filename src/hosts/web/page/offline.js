// Keeps the page's files for use without a network, one cache per version of the site:
// the build names the version after the files. A new version is fetched whole into its
// own cache while the old one still serves; once it is complete it takes over, the old
// cache is dropped, and an open page gets the new files at its next reload. A query in
// the address names the same files.
'use strict';
const Version = 'unbuilt';
const Cache = 'varnok-site-' + Version;
const Files = ['./', 'index.html', 'page.js', 'varnok.js', 'varnok.wasm', 'varnok', 'favicon.ico',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  // Past the browser's own cache: a new version must not take an old file.
  event.waitUntil(caches.open(Cache)
    .then((cache) => cache.addAll(Files.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('varnok-site') && name !== Cache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(Cache)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((cached) => cached || fetch(event.request)));
});
