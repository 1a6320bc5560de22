// Keeps every file of one version of the game, so that after a first visit it starts without a network.
// The build writes the version and the file list in (web/stage_web.py). A new version is a new sw.js:
// it fetches its whole list into a cache of its own, takes over, and deletes the caches of the older
// versions; until it is complete the old version keeps serving.
"use strict";
const VERSION = "pebble-version";
const FILES = /*pebble-files*/[];
const CACHE = "pebbletown-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Files named by their content may come from the browser's cache (the page has just fetched them);
    // the others are fetched anew, so they are this version's even on a host that caches them.
    const named = /\.[0-9a-f]{12}\.[a-z]+$/;
    await cache.addAll(FILES.map((url) => new Request(url, { cache: named.test(url) ? "default" : "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("pebbletown-") && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== location.origin) return;
  // The game's page, whatever its query (?script=... for tests), is this version's index.html; the
  // privacy and about pages are their own kept copies; anything else comes from the network.
  const scope = new URL(self.registration.scope).pathname;
  const navigate = request.mode === "navigate";
  const page = navigate && (url.pathname === scope || url.pathname === scope + "index.html");
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(page ? "index.html" : request, { ignoreSearch: navigate });
    if (kept) return kept;
    return fetch(request);
  })());
});
