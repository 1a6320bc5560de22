#!/usr/bin/env node
// The page's service worker updating from one version to the next, run in node with small fakes of what a
// browser gives a worker (its global, CacheStorage, the network, its clients). Deterministic and quick,
// where a browser's own update check takes its time.
//
// Version A is the built build-web/sw.js, its files served from build-web/; version B is web/sw.js with its
// version and file list written in as the build writes them, its files served from memory. Checked:
//  - A installs and activates: its cache holds exactly the folder's files (not sw.js, not the .gz/.br copies);
//  - B's install with one file failing (network error, 404) fails and deletes nothing: A's cache is whole
//    and A still answers the page without a network;
//  - B installs and activates: A's cache is gone (a cache of another site is kept), B's holds exactly B's
//    list, and without a network the page, its kept pages and B's files come from B's cache.
//
// Usage: sw_update_test.js --web BUILD-WEB --source web/sw.js. Exit status 77 (a skip) without BUILD-WEB.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const SKIP = 77;
const SCOPE = "https://pebble.test/game/";
const WORKER_URL = SCOPE + "sw.js";

function option(name) {
  const at = process.argv.indexOf("--" + name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error("usage: sw_update_test.js --web DIR --source sw.js");
  return process.argv[at + 1];
}

// A worker's relative addresses are its script's; a cache compares whole addresses.
class Request {
  constructor(input, init = {}) {
    this.url = new URL(input instanceof Request ? input.url : input, WORKER_URL).href;
    this.method = init.method || (input instanceof Request ? input.method : "GET");
    this.mode = init.mode || (input instanceof Request ? input.mode : "cors");
    this.cache = init.cache || "default";
  }
}

// The site's server: `files` maps an address under the scope to its body; `down` is a network that fails
// every request; `failing` is one address whose request fails (`"network"`) or is answered 404.
class Network {
  constructor() { this.files = new Map(); this.down = false; this.failing = null; this.requests = []; }
  serve(files) { this.files = files; }
  async fetch(input) {
    const request = input instanceof Request ? input : new Request(input);
    this.requests.push(request.url);
    const url = request.url.split("?")[0];
    if (this.down || (this.failing && this.failing.url === url && this.failing.how === "network")) {
      throw new TypeError("Failed to fetch " + request.url);
    }
    const body = this.files.get(url);
    const refused = this.failing && this.failing.url === url && this.failing.how === "404";
    if (body === undefined || refused) return { status: 404, ok: false, url: request.url, body: "not found" };
    return { status: 200, ok: true, url: request.url, body };
  }
}

// One origin's CacheStorage. addAll keeps all of its requests or none, as a browser's does.
class Cache {
  constructor(network) { this.network = network; this.entries = new Map(); }
  async addAll(requests) {
    const responses = await Promise.all(requests.map((r) => this.network.fetch(r)));
    const bad = responses.find((r) => !r.ok);
    if (bad) throw new TypeError("addAll: " + bad.url + " answered " + bad.status);
    requests.forEach((r, i) => this.entries.set(new Request(r).url, responses[i]));
  }
  async match(input, options = {}) {
    const wanted = new Request(input);
    if (wanted.method !== "GET") return undefined;
    const strip = (url) => (options.ignoreSearch ? url.split("?")[0] : url);
    for (const [url, response] of this.entries) {
      if (strip(url) === strip(wanted.url)) return response;
    }
    return undefined;
  }
  urls() { return [...this.entries.keys()].sort(); }
}

class CacheStorage {
  constructor(network) { this.network = network; this.caches = new Map(); }
  async open(name) {
    if (!this.caches.has(name)) this.caches.set(name, new Cache(this.network));
    return this.caches.get(name);
  }
  async keys() { return [...this.caches.keys()]; }
  async delete(name) { return this.caches.delete(name); }
  async has(name) { return this.caches.has(name); }
}

// One version's worker: its script run in a global of its own, sharing the origin's caches and network.
class Worker {
  constructor(script, caches, network) {
    this.listeners = {};
    this.claimed = false;
    const global = {
      caches, location: new URL(WORKER_URL), Request, URL, console,
      fetch: (input) => network.fetch(input),
      registration: { scope: SCOPE },
      clients: { claim: async () => { this.claimed = true; } },
      skipWaiting: async () => {},
      addEventListener: (type, listener) => { this.listeners[type] = listener; },
    };
    global.self = global;
    vm.runInNewContext(script, global, { filename: "sw.js" });
  }
  // Runs an install or activate event; resolves when its waitUntil promises have, rejects when one rejects.
  async lifecycle(type) {
    const waits = [];
    this.listeners[type]({ waitUntil: (promise) => waits.push(promise) });
    await Promise.all(waits);
  }
  // A fetch event: the response the worker answers with, or null when it leaves the request to the browser.
  async fetch(url, init) {
    let answer = null;
    this.listeners.fetch({ request: new Request(url, init), respondWith: (promise) => { answer = promise; } });
    return answer === null ? null : await answer;
  }
}

function filledWorker(source, version, files) {
  // The two places web/stage_web.py writes the build's version and file list into.
  const versionMark = '"pebble-version"', filesMark = "/*pebble-files*/[]";
  assert.ok(source.includes(versionMark) && source.includes(filesMark), "sw.js source lacks the build's marks");
  return source.replace(versionMark, JSON.stringify(version)).replace(filesMark, JSON.stringify(files));
}

const absolute = (names) => names.map((name) => new URL(name, SCOPE).href).sort();

async function main() {
  const web = option("web");
  const source = fs.readFileSync(option("source"), "utf8");
  if (!fs.existsSync(path.join(web, "sw.js"))) {
    console.log("skipped: no browser build in " + web + " (scripts/build-web.sh makes it)");
    process.exit(SKIP);
  }

  // Version A as built: its version is the page's, its files are the folder's.
  const page = fs.readFileSync(path.join(web, "index.html"), "utf8");
  const versionA = /"version": "([0-9a-f]+)"/.exec(page)[1];
  const namesA = fs.readdirSync(web).filter((n) => n !== "sw.js" && !/\.(gz|br)$/.test(n));
  const filesA = new Map(namesA.map((n) => [new URL(n, SCOPE).href, fs.readFileSync(path.join(web, n))]));
  filesA.set(SCOPE, filesA.get(SCOPE + "index.html"));

  const network = new Network();
  const caches = new CacheStorage(network);
  await caches.open("someone-else");  // another app on the same origin
  network.serve(filesA);
  const scriptA = fs.readFileSync(path.join(web, "sw.js"), "utf8");
  const workerA = new Worker(scriptA, caches, network);
  await workerA.lifecycle("install");
  await workerA.lifecycle("activate");
  const cacheA = "pebbletown-" + versionA;
  assert.deepEqual(await caches.keys(), ["someone-else", cacheA], "version A's cache");
  assert.deepEqual(caches.caches.get(cacheA).urls(), absolute(["./", ...namesA]), "version A keeps its folder");

  // Version B: the content-named files renamed, one page gone, its own page and bodies.
  const versionB = "b0b0b0b0b0b0";
  const listA = JSON.parse(/const FILES = (\[.*?\]);/s.exec(scriptA)[1]);
  const listB = listA.filter((name) => name !== "about.html")
    .map((name) => name.replace(/\.[0-9a-f]{12}\./, "." + versionB + "."));
  const hashed = listB.find((name) => name.includes("." + versionB + ".") && name.endsWith(".wasm"));
  assert.ok(hashed && listB.includes("privacy.html"), "version A's list has no content-named wasm or privacy page");
  network.serve(new Map(absolute(listB).map((url) => [url, "B " + url])));
  const scriptB = filledWorker(source, versionB, listB);
  const cacheB = "pebbletown-" + versionB;

  // A failed update deletes nothing: A's cache stays whole and A answers the page offline.
  for (const how of ["network", "404"]) {
    network.failing = { url: SCOPE + hashed, how };
    const failed = new Worker(scriptB, caches, network);
    await assert.rejects(failed.lifecycle("install"), TypeError, "install of B with " + how + " failing");
    assert.ok(await caches.has(cacheA), "a failed update (" + how + ") deleted version A's cache");
    assert.deepEqual(caches.caches.get(cacheA).urls(), absolute(["./", ...namesA]), "version A's cache after " + how);
    network.down = true;
    const answer = await workerA.fetch(SCOPE, { mode: "navigate" });
    assert.equal(String(answer.body), page, "after a failed update (" + how + ") A's page is not served");
    network.down = false;
  }
  network.failing = null;

  const workerB = new Worker(scriptB, caches, network);
  await workerB.lifecycle("install");
  await workerB.lifecycle("activate");
  assert.deepEqual(await caches.keys(), ["someone-else", cacheB], "after B, only B's cache and the other app's");
  assert.deepEqual(caches.caches.get(cacheB).urls(), absolute(listB), "version B keeps exactly its list");
  assert.ok(workerB.claimed, "version B did not take over the open pages");

  // Offline, B answers from its cache; what it leaves to the browser, or does not keep, goes to the network.
  network.down = true;
  const cases = [
    // [what, address, request init, body expected: a string, "network" or null (not answered)]
    ["the game's page", SCOPE, { mode: "navigate" }, "B " + SCOPE + "index.html"],
    ["the page with a query", SCOPE + "index.html?script=level1", { mode: "navigate" }, "B " + SCOPE + "index.html"],
    ["the privacy page as itself", SCOPE + "privacy.html", { mode: "navigate" }, "B " + SCOPE + "privacy.html"],
    ["a kept page with a query", SCOPE + "privacy.html?from=menu", { mode: "navigate" }, "B " + SCOPE + "privacy.html"],
    ["a content-named file", SCOPE + hashed, {}, "B " + SCOPE + hashed],
    ["A's file of that name", SCOPE + hashed.replace(versionB, "000000000000"), {}, "network"],
    ["the page B dropped", SCOPE + "about.html", { mode: "navigate" }, "network"],
    ["a POST", SCOPE + "index.html", { method: "POST" }, null],
    ["another site", "https://elsewhere.test/x.js", {}, null],
  ];
  for (const [what, url, init, expected] of cases) {
    const before = network.requests.length;
    let answer;
    try {
      answer = await workerB.fetch(url, init);
    } catch (error) {
      answer = "network";  // the cache had nothing and the network is down
    }
    const body = answer === null || answer === "network" ? answer : String(answer.body);
    assert.equal(body, expected, what);
    assert.equal(network.requests.length - before, expected === "network" ? 1 : 0, what + ": requests made");
  }
  console.log("sw-update: %s -> %s, %d -> %d files, failed updates kept A", versionA, versionB, namesA.length + 1, listB.length);
}

main().catch((error) => { console.error(error); process.exit(1); });
