#include "shell/Entry.h"

#include <memory>

#include "shell/Application.h"
#include "engine/platform/Engine.h"

void pebbleNativeInit(engine::Engine& eng, int width, int height) {
    auto& stage = eng.stage;
    if (!stage.hasView()) {
        // First start of this engine: its application object, kept until a later engine starts (the
        // process runs one game; tests run several, one after the other).
        stage.createView({static_cast<float>(width), static_cast<float>(height)});
        static std::unique_ptr<PebbleApp> app;
        app = std::make_unique<PebbleApp>(eng);
        app->run();
        return;
    }
    // The graphics context was lost and made again: restore it; the running scene goes on untouched.
    engine::graphics::invalidateStateCache(eng);
    engine::graphics::reloadDefaultShaders();
    engine::graphics::reinitPrimitives();
    engine::graphics::reloadAllTextures(eng);
    engine::graphics::postComeToForeground();
    engine::graphics::restoreDefaults(eng);
}
