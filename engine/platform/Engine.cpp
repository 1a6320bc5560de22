#include "engine/platform/Engine.h"

#include "engine/core/Ref.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
}  // namespace

Engine::Engine() { g_current = this; }

Engine::~Engine() {
    // Scenes go first, while the services their nodes let go of (actions, timers, sounds) still exist.
    stage.shutdown();
    AutoreleasePool::instance().drain();
    audio.close();
    atlases.clear();
    textures.clear();
    renderer = nullptr;
    if (g_current == this) g_current = nullptr;
}

void Engine::openStorage(const std::string& assetRoot, const std::string& writableDir) {
    files.setAssetRoot(assetRoot);
    files.setWritableDir(writableDir);
    settings.open(files.writablePath() + kSettingsFile,
                  files.usedByAnotherGame() ? Settings::Access::ReadOnly : Settings::Access::ReadWrite);
}

void Engine::frame(double dt) {
    time += dt;
    stage.tick(dt);
}

void Engine::releaseUnusedPictures() {
    atlases.releaseUnused();
    textures.releaseUnused();
}

Engine& current() { return *g_current; }
bool hasCurrent() { return g_current != nullptr; }

}  // namespace engine
