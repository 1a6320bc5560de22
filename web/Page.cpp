#include "web/Page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

namespace {

// The page leaves the reason in Module.storageError when mounting or reading failed.
EM_JS(char*, pageStorageError, (), {
    const text = Module.storageError || "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

// One write at a time; a request while one is under way runs again when it ends, so the last state
// always reaches the storage.
EM_JS(void, pageSaveStorage, (), {
    if (Module.storageError) return;
    const save = Module.pebbleSave || (Module.pebbleSave = { busy: false, again: false });
    if (save.busy) { save.again = true; return; }
    save.busy = true;
    FS.syncfs(false, function (err) {
        save.busy = false;
        if (err) console.warn("web: writing the browser storage failed: " + err);
        Module.savedCount = (Module.savedCount || 0) + 1;
        if (save.again) { save.again = false; _pebble_web_save_again(); }
    });
});

EM_JS(void, pageMarkFirstFrame, (), {
    if (Module.firstFrameMs !== undefined) return;
    Module.firstFrameMs = performance.now();
    if (Module.onFirstFrame) Module.onFirstFrame();
});

EM_JS(void, pageMarkEnded, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});

EM_JS(void, pageMarkScriptEnded, (int status, double ms), {
    Module.scriptMs = ms;
    Module.scriptStatus = status;
    if (Module.onScriptEnded) Module.onScriptEnded(status);
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void pebble_web_save_again() { web::saveStorage(); }

namespace web {

std::string storageError() {
    char* text = pageStorageError();
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

void saveStorage() { pageSaveStorage(); }

double pageMilliseconds() { return emscripten_get_now(); }

void canvasCssSize(double& width, double& height) { emscripten_get_element_css_size("#canvas", &width, &height); }

void markFirstFrame() { pageMarkFirstFrame(); }

void markEnded() { pageMarkEnded(); }

void markScriptEnded(int status, double ms) { pageMarkScriptEnded(status, ms); }

}  // namespace web
