#pragma once
// The services of one running game: files, settings, pictures, sound, actions, timers and the stage.
// One Engine exists while the game runs; engine::current() reaches it from game code.
#include <memory>

#include "engine/actions/ActionManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/render/Atlas.h"
#include "engine/render/TextureStore.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Stage.h"
#include "engine/storage/Files.h"
#include "engine/storage/Settings.h"

namespace engine {

class Renderer;

struct Engine {
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Files files;
    Settings settings;
    TextureStore textures{files};
    AtlasCache atlases{files, textures};
    Audio audio{files};
    Random random;
    ActionManager actions;
    Clock clock;
    Stage stage;
    // The renderer of the window or headless surface (null before the host made one). Canvases draw
    // through it into their own targets.
    Renderer* renderer = nullptr;
    double time = 0;  // simulated seconds since start (the trace's t)
};

// The running engine. Undefined before one is made.
Engine& current();
bool hasCurrent();

}  // namespace engine
