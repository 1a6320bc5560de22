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

// The page's storage (storage.js) writes what changed; a request while a write runs is written after it.
EM_JS(void, pageSaveStorage, (), {
    if (Module.pebbleStorage) Module.pebbleStorage.save();
});

// The game's pages open in a tab of their own; the page keeps a list of them for its tests.
EM_JS(void, pageOpenPage, (const char* page), {
    const url = UTF8ToString(page);
    (Module.pagesOpened = Module.pagesOpened || []).push(url);
    window.open(url, "_blank", "noopener");
});

EM_JS(void, pageMarkFirstFrame, (), {
    if (Module.firstFrameMs !== undefined) return;
    Module.firstFrameMs = performance.now();
    if (Module.onFirstFrame) Module.onFirstFrame();
});

EM_JS(void, pageMarkEnded, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});

EM_JS(void, pageMarkConsent, (), {
    if (Module.onConsent) Module.onConsent();
});

EM_JS(int, pageLevelsReady, (), { return Module.levelsReady ? 1 : 0; });

EM_JS(void, pageWaitForLevels, (), {
    if (typeof loader !== "undefined") loader.waitForLevels();
});

EM_JS(void, pageMarkScriptEnded, (int status, double ms), {
    Module.scriptMs = ms;
    Module.scriptStatus = status;
    if (Module.onScriptEnded) Module.onScriptEnded(status);
});

}  // namespace

namespace web {

std::string storageError() {
    char* text = pageStorageError();
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

void saveStorage() { pageSaveStorage(); }

void openPage(const std::string& page) { pageOpenPage(page.c_str()); }

double pageMilliseconds() { return emscripten_get_now(); }

void canvasCssSize(double& width, double& height) { emscripten_get_element_css_size("#canvas", &width, &height); }

void markFirstFrame() { pageMarkFirstFrame(); }

void markEnded() { pageMarkEnded(); }

void markConsent() { pageMarkConsent(); }

bool levelsReady() { return pageLevelsReady() != 0; }

void waitForLevels() { pageWaitForLevels(); }

void markScriptEnded(int status, double ms) { pageMarkScriptEnded(status, ms); }

}  // namespace web
