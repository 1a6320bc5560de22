// The data folder (/data: settings, consent, photos) kept in the browser's IndexedDB, linked into
// pebbletown.js ahead of the program (--pre-js), so it runs with the page's Module object.
//
// - One game per browser profile writes the storage: a tab holds the Web Lock "pebbletown-game" while
//   it plays. A second tab waits with a card ("open in another tab, play here?"); "play here" asks the
//   first tab (BroadcastChannel) to stop and save, and starts once the first tab let the lock go, from
//   what it saved.
// - A save writes only the files that changed since this tab last read or wrote them, and removes a
//   record only when this tab removed the file and the record is still the one it knew.
// - A connection the browser closes (site data cleared, the database deleted) is opened again and
//   everything the tab holds is written anew; a storage that cannot be used is said on the page, and
//   the game plays on with what it holds in memory.
//
// The records keep the layout emscripten's IDBFS used before (database "/data", version 21, store
// FILE_DATA keyed by full path, {timestamp, mode, contents}), so what players stored stays theirs.
(function () {
  "use strict";
  const DIR = "/data", DB_NAME = "/data", DB_VERSION = 21, STORE = "FILE_DATA", LOCK = "pebbletown-game";
  // The data folder's lock file only matters to a desktop process.
  const SKIP = new Set([DIR + "/pebbletown.lock"]);
  const HANDOVER_WAIT_MS = 8000;
  const TAKE_BACK = "pebbletown-take-back";  // session storage: this reload takes the game back

  const storage = {
    refused: "",    // why the browser gives no storage to this page ("" when it does)
    released: false,  // the game went on in another tab: this one writes nothing more
    writes: 0,      // records written or removed, for tests
    reopened: 0,    // connections opened again after the browser closed one
  };
  Module.pebbleStorage = storage;
  // Write status the tests and the page read: a write running, another one asked for meanwhile.
  const status = Module.pebbleSave = { busy: false, again: false };

  let db = null;
  let lost = false;             // the browser closed the connection: what it held may be gone
  const known = new Map();      // path -> mtime (ms) of the version this tab read or wrote
  let chain = Promise.resolve();
  let releaseLock = null;       // lets the Web Lock go
  const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("pebbletown") : null;

  function log(text) { console.warn("web: " + text); }
  function note(text) { if (Module.onStorageNote) Module.onStorageNote(text); }
  function message(e) { return String((e && (e.message || e.name)) || e); }

  function request(req) {
    return new Promise(function (resolve, reject) {
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function (e) { e.preventDefault(); reject(req.error); };
    });
  }
  function finished(tx) {
    return new Promise(function (resolve, reject) {
      tx.oncomplete = function () { resolve(); };
      tx.onabort = tx.onerror = function () { reject(tx.error || new Error("the write was aborted")); };
    });
  }

  function open() {
    if (db) return Promise.resolve(db);
    if (!window.indexedDB) return Promise.reject(new Error("no IndexedDB"));
    let req;
    try {
      req = indexedDB.open(DB_NAME, DB_VERSION);
    } catch (e) {
      return Promise.reject(e);
    }
    req.onupgradeneeded = function () {
      const store = req.result.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE)
                                                                 : req.result.createObjectStore(STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    return request(req).then(function (opened) {
      // Site data cleared while playing closes the connection; another page deleting the database
      // asks it to close. Either way the next save opens it again and writes everything.
      opened.onclose = function () { if (db === opened) connectionLost("the browser closed the storage"); };
      opened.onversionchange = function () { opened.close(); if (db === opened) connectionLost("the storage was deleted"); };
      db = opened;
      return db;
    });
  }

  function connectionLost(why) {
    db = null;
    lost = true;
    log(why + " while playing; it is opened again and written anew");
    if (!storage.released) save();
  }

  // Reads every stored file into /data.
  function load() {
    return open().then(function (d) {
      const tx = d.transaction(STORE, "readonly");
      const store = tx.objectStore(STORE);
      return Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    }).then(function (both) {
      const keys = both[0], records = both[1];
      for (let i = 0; i < keys.length; ++i) {
        const path = String(keys[i]), r = records[i];
        if (!path.startsWith(DIR + "/") || !r || !Module.FS.isFile(r.mode) || SKIP.has(path)) continue;
        try {
          Module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
          Module.FS.writeFile(path, r.contents);
          const t = r.timestamp instanceof Date ? r.timestamp.getTime() : Number(r.timestamp);
          Module.FS.utime(path, t, t);
          known.set(path, Module.FS.stat(path).mtime.getTime());
        } catch (e) {
          log("cannot restore " + path + " from the storage: " + message(e));
        }
      }
    });
  }

  // path -> {mtime, mode} for every file under /data.
  function localFiles() {
    const FS = Module.FS, out = new Map(), dirs = [DIR];
    while (dirs.length) {
      const dir = dirs.pop();
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const path = dir + "/" + name, st = FS.stat(path);
        if (FS.isDir(st.mode)) dirs.push(path);
        else if (FS.isFile(st.mode) && !SKIP.has(path)) out.set(path, { mtime: st.mtime.getTime(), mode: st.mode });
      }
    }
    return out;
  }

  function writeChanged() {
    const local = localFiles();
    const reopening = lost;
    return open().then(function (d) {
      if (reopening) {
        // What this tab knew to be stored may be gone: everything it holds is written again, and
        // nothing is removed on the strength of the old knowledge.
        known.clear();
        lost = false;
        storage.reopened += 1;
      }
      const tx = d.transaction(STORE, "readwrite");
      const store = tx.objectStore(STORE);
      const wrote = [];
      local.forEach(function (f, path) {
        if (known.get(path) === f.mtime) return;
        store.put({ timestamp: new Date(f.mtime), mode: f.mode, contents: Module.FS.readFile(path) }, path);
        wrote.push({ path: path, mtime: f.mtime });
      });
      const removed = [];
      known.forEach(function (mtime, path) {
        if (local.has(path)) return;
        // Removed here: the record goes only if it is still the one this tab knew.
        request(store.get(path)).then(function (r) {
          if (r && r.timestamp instanceof Date && r.timestamp.getTime() === mtime) store.delete(path);
        });
        removed.push(path);
      });
      return finished(tx).then(function () {
        wrote.forEach(function (w) { known.set(w.path, w.mtime); });
        removed.forEach(function (path) { known.delete(path); });
        storage.writes += wrote.length + removed.length;
      });
    });
  }

  // Writes what changed; a request while a write runs makes one more write after it. The promise ends
  // when the storage holds what the tab held at the call.
  function save() {
    if (storage.refused || storage.released) return chain;
    if (status.busy) {
      status.again = true;
      return chain;
    }
    status.busy = true;
    chain = writeChanged().catch(function (e) {
      // One more try on a new connection: the browser may have closed this one without telling.
      db = null;
      lost = true;
      return writeChanged();
    }).then(function () {
      if (Module.onStorageNote) Module.onStorageNote("");
    }, function (e) {
      log("writing the browser storage failed: " + message(e));
      note("This browser is not keeping the game's progress right now (" + message(e) +
           "). The game goes on; keep this page open.");
    }).then(function () {
      status.busy = false;
      Module.savedCount = (Module.savedCount || 0) + 1;
      if (status.again) {
        status.again = false;
        return save();
      }
    });
    return chain;
  }
  storage.save = save;

  // --- one game at a time ----------------------------------------------------------------------

  // Resolves when this tab holds the lock (at once when it is free, else once another tab gave it up
  // after the player chose to play here).
  function claim() {
    if (!navigator.locks) {
      log("this browser has no Web Locks; another tab of the game may overwrite this one's progress");
      return Promise.resolve();
    }
    return new Promise(function (resolve) {
      function hold(lock) {
        if (!lock) return null;
        resolve();
        if (Module.onGameHere) Module.onGameHere();
        return new Promise(function (release) { releaseLock = release; });
      }
      function playHere() {
        navigator.locks.request(LOCK, hold).catch(lockTaken);
        if (channel) channel.postMessage({ type: "handover" });
        // A tab the browser froze cannot answer; what it had was saved when it was hidden.
        setTimeout(function () {
          if (!releaseLock) navigator.locks.request(LOCK, { steal: true }, hold).catch(lockTaken);
        }, HANDOVER_WAIT_MS);
      }
      navigator.locks.request(LOCK, { ifAvailable: true }, function (lock) {
        if (lock) return hold(lock);
        // Another tab plays: it is said on the page, and playing here takes the game over (at once
        // when this page was reloaded to take it back).
        if (sessionStorage.getItem(TAKE_BACK)) {
          sessionStorage.removeItem(TAKE_BACK);
          if (Module.onTakingOver) Module.onTakingOver();
          playHere();
        } else if (Module.onGameElsewhere) {
          Module.onGameElsewhere(playHere);
        }
        return null;
      }).catch(lockTaken);
    });
  }

  function lockTaken(e) {
    // The lock was taken from this tab without a handover (it did not answer in time): the other tab
    // plays from what was stored, so this one must write nothing more.
    if (!e || e.name !== "AbortError" || storage.released) return;
    storage.released = true;
    releaseLock = null;
    log("another tab took the game over");
    if (Module._pebble_web_hidden) Module._pebble_web_hidden(1);
    if (Module.onGameMoved) Module.onGameMoved();
  }

  // Another tab takes over: the game pauses for good here, its settings are written, then the lock goes.
  function stopHere() {
    if (storage.released) return chain;
    if (Module._pebble_web_hidden) Module._pebble_web_hidden(1);  // the background path flushes the settings
    const done = save().then(function () {
      storage.released = true;
      if (releaseLock) { releaseLock(); releaseLock = null; }
      if (Module.onGameMoved) Module.onGameMoved();
    });
    return done;
  }

  // After the game went on in another tab: this page starts afresh (what the other tab stored is read
  // again) and takes the game back.
  storage.takeBack = function () {
    try { sessionStorage.setItem(TAKE_BACK, "1"); } catch (e) { /* then the card asks once more */ }
    location.reload();
  };

  if (channel) channel.onmessage = function (e) {
    if (e.data && e.data.type === "handover" && releaseLock) stopHere();
  };

  // Before the program runs: the lock, then what is stored. A replay script never touches the storage.
  function start() {
    const FS = Module.FS;
    FS.mkdir(DIR);
    if (Module.noStorage) return;
    Module.addRunDependency("storage");
    claim().then(function () {
      if (!window.indexedDB) throw new Error("no IndexedDB");
      return load();
    }).catch(function (e) {
      storage.refused = Module.storageError = message(e);
      note("This browser keeps nothing for this page, so progress and photos last only until it is closed.");
    }).finally(function () {
      Module.removeRunDependency("storage");
    });
  }
  // A tab that gave the game away before its program ran keeps it stopped.
  function stopIfReleased() {
    if (storage.released && Module._pebble_web_hidden) Module._pebble_web_hidden(1);
  }
  Module.preRun = [].concat(Module.preRun || [], start);
  Module.postRun = [].concat(Module.postRun || [], stopIfReleased);
})();
