#include "engine/platform/Engine.h"

#include "engine/core/Log.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

namespace engine {

Engine::Engine(Size design) : stage(*this, design) {
#ifdef __GLIBC__
    // Pictures are megabytes that come and go with the scenes. glibc's threshold for giving such blocks
    // their own mapping rises with every large block freed, after which they come from the heap and
    // what they leave behind stays resident; a fixed threshold hands each freed picture back at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

Engine::~Engine() {
    // Scenes go first, while the services their nodes let go of (actions, timers, sounds) still exist.
    stage.shutdown();
    AutoreleasePool::instance().drain();
    audio.close();
    atlases.clear();
    emitterDescriptions.clear();
    textures.clear();
    renderer = nullptr;
}

void Engine::openStorage(const std::string& assetRoot, const std::string& writableDir, Settings::KnownKeys known) {
    files.setAssetRoot(assetRoot);
    files.setWritableDir(writableDir);
    settings.open(files.writablePath() + kSettingsFile,
                  files.usedByAnotherGame() ? Settings::Access::ReadOnly : Settings::Access::ReadWrite, std::move(known));
}

void Engine::frame(double dt) {
    time += dt;
    stage.tick(dt);
    textures.releaseSome(pictureBytesFreedPerFrame());
    // What the next scene was read ahead for is made ready a piece a frame (about one window-sized
    // picture's pixels), once the last scene's pictures have gone: the two are never held at once.
    if (renderer && textures.leaving() == 0 && textures.uploadReadAhead(renderer->sdl(), pictureBytesFreedPerFrame()) == 0)
        renderer->makeReady();
}

std::size_t Engine::pictureBytesFreedPerFrame() const {
    const Size design = stage.winSize();
    return std::size_t(design.w) * std::size_t(design.h) * 4;
}

void Engine::reportFinishedWrites(bool wait) {
    for (const PhotoWriter::Finished& f : photoWriter.takeFinished(wait)) {
        if (f.ok) Files::reportChange("write", f.path);
        else log("cannot write '%s': %s", f.path.c_str(), f.error.c_str());
    }
}

void Engine::releaseUnusedPictures() {
    emitterDescriptions.clear();  // read again, once, by the scene that next uses them
    atlases.releaseUnused();
    textures.releaseUnusedSoon();
    photoWriter.dropStaleReads();
    pictureReader.dropStale();
    audio.sceneSwitched();
    if (renderer) renderer->sceneSwitched();
}

}  // namespace engine
