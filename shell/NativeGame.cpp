#include "shell/NativeGame.h"

#include <memory>

#include "app/StoredKeys.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/storage/Files.h"
#include "shell/Entry.h"

namespace {

// What the first surface makes, for the life of the process. The host goes last: the engine's
// textures belong to its renderer.
struct Running {
    engine::Host host;
    engine::Engine engine;
    bool paused = false;
};

struct Directories {
    std::string assets = PEBBLE_DEFAULT_ASSETS;
    std::string writable = engine::Files::defaultWritableDir();
};

Directories& directories() {
    static Directories dirs;
    return dirs;
}

std::unique_ptr<Running>& running() {
    static std::unique_ptr<Running> game;
    return game;
}

bool start(int width, int height) {
    auto game = std::make_unique<Running>();
    std::string error;
    if (!game->host.open(engine::Host::Mode::Headless, width, height, "Pebble Town", error)) {
        engine::log("nativeInit: no drawing surface (%s); the game does not start", error.c_str());
        return false;
    }
    engine::Engine& eng = game->engine;
    eng.renderer = game->host.renderer();
    eng.openStorage(directories().assets, directories().writable, storedKeys());
    eng.audio.open();
    running() = std::move(game);
    pebbleNativeInit(width, height);  // the view, the application object and the launch
    return true;
}

// The old context took its textures with it: drop the engine's copies, make a new renderer, then
// restore the graphics state; the running scene goes on untouched.
void restoreContext(Running& game, int width, int height) {
    game.engine.textures.dropGpuCopies();
    std::string error;
    if (!game.host.remakeRenderer(error)) engine::log("nativeInit: the drawing surface could not be made again (%s)", error.c_str());
    game.engine.renderer = game.host.renderer();
    game.engine.stage.setFrameSize({float(width), float(height)});
    pebbleNativeInit(width, height);
}

}  // namespace

void NativeGame::setDirectories(std::string assetRoot, std::string writableDir) {
    if (running()) {
        engine::log("nativeSetDirectories: the game is already running; kept where it was");
        return;
    }
    if (!assetRoot.empty()) directories().assets = std::move(assetRoot);
    if (!writableDir.empty()) directories().writable = std::move(writableDir);
}

void NativeGame::surfaceCreated(int width, int height) {
    if (width <= 0 || height <= 0) {
        engine::log("nativeInit: no surface of %d x %d pixels; nothing done", width, height);
        return;
    }
    if (!running()) start(width, height);
    else restoreContext(*running(), width, height);
}

void NativeGame::surfaceChanged(int width, int height) {
    if (!running() || width <= 0 || height <= 0) return;
    running()->engine.stage.setFrameSize({float(width), float(height)});
}

bool NativeGame::drawFrame() {
    Running* game = running().get();
    if (!game) return true;
    engine::Engine& eng = game->engine;
    if (eng.stage.endRequested()) return false;
    // In the background the loop is stopped: the frame only finishes a pending switch.
    eng.frame(eng.stage.animationInterval());
    eng.reportFinishedWrites(false);
    game->host.draw(eng.stage);
    return !eng.stage.endRequested();
}

void NativeGame::touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& points) {
    if (Running* game = running().get(); game && !game->paused) game->engine.stage.dispatchTouches(phase, points);
}

void NativeGame::backKey() {
    if (Running* game = running().get(); game && !game->paused) game->engine.stage.dispatchBackKey();
}

void NativeGame::pause() {
    Running* game = running().get();
    if (!game || game->paused) return;
    game->paused = true;
    if (auto* app = engine::Application::instance()) app->enterBackground();
    // The process may end while in the background.
    game->engine.reportFinishedWrites(true);
}

void NativeGame::resume() {
    Running* game = running().get();
    if (!game || !game->paused) return;
    game->paused = false;
    if (auto* app = engine::Application::instance()) app->enterForeground();
}

bool NativeGame::isRunning() { return running() != nullptr; }
