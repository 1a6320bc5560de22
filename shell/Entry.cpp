#include "shell/Entry.h"

#include <memory>

#include "shell/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"

void pebbleNativeInit(int width, int height) {
    if (!engine::hasCurrent()) {
        engine::log("pebbleNativeInit: no engine is running; nothing started");
        return;
    }
    auto& stage = engine::current().stage;
    if (!stage.hasView()) {
        // First start: one application object for the life of the process.
        stage.createView({static_cast<float>(width), static_cast<float>(height)});
        static std::unique_ptr<PebbleApp> app;
        if (!app) app = std::make_unique<PebbleApp>();
        app->run();
        return;
    }
    // The graphics context was lost and made again: restore it; the running scene goes on untouched.
    engine::graphics::invalidateStateCache();
    engine::graphics::reloadDefaultShaders();
    engine::graphics::reinitPrimitives();
    engine::graphics::reloadAllTextures();
    engine::graphics::postComeToForeground();
    engine::graphics::restoreDefaults();
}
