#include "shell/NativeGame.h"

#include <atomic>
#include <memory>
#include <thread>

#include "app/Design.h"
#include "app/StoredKeys.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "engine/storage/Files.h"
#include "shell/Entry.h"
#include "shell/FirstScreensFile.h"
#include "shell/FrameLoop.h"

namespace {

// What the first surface makes, for the life of the process. The host goes last: the engine's
// textures belong to its renderer. The platform's surface shows what was last drawn into it, so every
// frame is drawn.
struct Running {
    engine::Host host{kDesignSize};
    engine::Engine engine{kDesignSize};
    shell::FrameLoop loop{engine, host, shell::FrameLoop::Drawing::EveryFrame};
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

// The thread whose nativeInit started the game. Nothing in the engine may be touched from another one
// (its nodes, pool and textures have no locks), so every later call checks this first.
std::atomic<std::thread::id>& gameThread() {
    static std::atomic<std::thread::id> id{};
    return id;
}

// Whether `call` may run: on the game's thread (any thread before the game starts, when nothing
// runs), and only until the game has asked to end. Otherwise one log line and nothing done.
bool admitted(const char* call) {
    const std::thread::id owner = gameThread().load();
    if (owner != std::thread::id() && owner != std::this_thread::get_id()) {
        engine::log("%s: called on another thread than the one that called nativeInit; refused", call);
        return false;
    }
    if (running() && running()->engine.stage.endRequested()) {
        engine::log("%s: the game has asked to end; refused", call);
        return false;
    }
    return true;
}

// Surfaces larger than this (the largest target the engine draws into, the runner's --frame-size
// limit) are refused: a wrong size from the platform would otherwise be gigabytes of pixels.
bool drawableSize(const char* call, int width, int height) {
    if (width > 0 && height > 0 && width <= engine::Host::kMaxSurfaceSide && height <= engine::Host::kMaxSurfaceSide)
        return true;
    engine::log("%s: no surface of %d x %d pixels (1 to %d a side); nothing done", call, width, height,
                engine::Host::kMaxSurfaceSide);
    return false;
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
    // The build's list of each level's first pictures, beside the packs: the selection reads the level
    // it invites to ahead, so that its entry does not decode on this thread.
    shell::readFirstScreens(eng, directories().assets + "/" + shell::kFirstScreensFile);
    eng.audio.open();
    running() = std::move(game);
    pebbleNativeInit(running()->engine, width, height);  // the view, the application object and the launch
    return true;
}

// A new surface of a running game: the graphics context was lost and made again. Touches are read in
// the new size; the running scene goes on untouched.
void restoreContext(Running& game, int width, int height) {
    game.engine.stage.setFrameSize({float(width), float(height)});
    std::string error;
    if (!game.loop.restoreContext(error))
        engine::log("nativeInit: the drawing surface could not be made again (%s)", error.c_str());
}

}  // namespace

void NativeGame::setDirectories(std::string assetRoot, std::string writableDir) {
    if (!admitted("nativeSetDirectories")) return;
    if (running()) {
        engine::log("nativeSetDirectories: the game is already running; kept where it was");
        return;
    }
    if (!assetRoot.empty()) directories().assets = std::move(assetRoot);
    if (!writableDir.empty()) directories().writable = std::move(writableDir);
}

void NativeGame::surfaceCreated(int width, int height) {
    if (!admitted("nativeInit") || !drawableSize("nativeInit", width, height)) return;
    if (running()) {
        restoreContext(*running(), width, height);
        return;
    }
    // The first thread to get here owns the game; a second one racing it is refused.
    std::thread::id none{};
    if (!gameThread().compare_exchange_strong(none, std::this_thread::get_id()) &&
        none != std::this_thread::get_id()) {
        engine::log("nativeInit: called on another thread than the one that called nativeInit; refused");
        return;
    }
    if (!start(width, height)) gameThread().store(std::thread::id());
}

void NativeGame::surfaceChanged(int width, int height) {
    if (!admitted("nativeSurfaceChanged") || !running() || !drawableSize("nativeSurfaceChanged", width, height)) return;
    running()->engine.stage.setFrameSize({float(width), float(height)});
}

bool NativeGame::drawFrame() {
    const std::thread::id owner = gameThread().load();
    if (owner != std::thread::id() && owner != std::this_thread::get_id()) {
        engine::log("nativeDrawFrame: called on another thread than the one that called nativeInit; refused");
        return true;
    }
    Running* game = running().get();
    if (!game) return true;
    if (game->loop.ended()) return false;
    game->loop.frame();
    return !game->loop.ended();
}

void NativeGame::touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& points) {
    if (!admitted("nativeTouches")) return;
    if (Running* game = running().get(); game && !game->loop.paused()) game->loop.touches(phase, points);
}

void NativeGame::backKey() {
    if (!admitted("nativeBackKey")) return;
    if (Running* game = running().get(); game && !game->loop.paused()) game->loop.back();
}

void NativeGame::pause() {
    if (!admitted("nativePause")) return;
    Running* game = running().get();
    if (!game || game->loop.paused()) return;
    game->loop.pause();
    // The process may end while in the background.
    game->engine.reportFinishedWrites(true);
}

void NativeGame::resume() {
    if (!admitted("nativeResume")) return;
    Running* game = running().get();
    if (!game || !game->loop.paused()) return;
    game->loop.resume();
}

bool NativeGame::isRunning() { return running() != nullptr; }

engine::Engine* NativeGame::runningEngine() { return running() ? &running()->engine : nullptr; }
