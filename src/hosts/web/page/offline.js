// Keeps the page's files for use without a network: the cached copy answers at once, and
// a fetch in the background brings it up to date for the next visit. A query in the
// address names the same files.
'use strict';
const Cache = 'varnok-site';
const Files = ['./', 'index.html', 'page.js', 'varnok.js', 'varnok.wasm', 'varnok', 'favicon.ico'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(Cache).then((cache) => cache.match(event.request, { ignoreSearch: true }).then((cached) => {
    const fresh = fetch(event.request).then((response) => {
      if (response.ok) cache.put(event.request, response.clone());
      return response;
    });
    return cached || fresh;
  })));
});
