#pragma once
// The services of one running game: files, settings, pictures, sound, actions, timers and the stage.
// It is handed to what uses it: nodes are given it at creation, the game's screens reach it through
// their layer.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/actions/ActionManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/particles/EmitterDescriptions.h"
#include "engine/render/Atlas.h"
#include "engine/render/FirstScreens.h"
#include "engine/render/PhotoWriter.h"
#include "engine/render/PictureReader.h"
#include "engine/render/TextureStore.h"
#include "engine/render/WorkQueue.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Stage.h"
#include "engine/storage/Files.h"
#include "engine/storage/Settings.h"

namespace engine {

class Renderer;

struct Engine {
    // An engine for a game laid out in `design` points (the design resolution: the stage keeps it, and
    // scenes, layers and emitters read it there).
    explicit Engine(Size design);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Files files;
    Settings settings;
    // The picture worker: photos are written and pictures read ahead on its one thread.
    WorkQueue pictureWork;
    // Canvases save through it; the store waits for a picture being written before reading it.
    PhotoWriter photoWriter{pictureWork};
    PictureReader pictureReader{pictureWork, photoWriter};
    TextureStore textures{files, &photoWriter, &pictureReader};
    AtlasCache atlases{files, textures};
    // The pictures each level's first screen asks for (empty when the build's list was not found):
    // what the screens before a level read ahead.
    FirstScreens firstScreens;
    EmitterDescriptions emitterDescriptions{files};
    Audio audio{files};
    Random random;
    ActionManager actions;
    Clock clock;
    Stage stage;
    // The renderer of the window or headless surface (null before the host made one). Canvases draw
    // through it into their own targets.
    Renderer* renderer = nullptr;
    double time = 0;  // simulated seconds since start (the trace's t)
    // How the platform shows one of the game's own pages ("privacy.html", "about.html#credits"): the
    // system's browser on a computer, a new tab on the web. Unset on the phone, whose Java side opens
    // the game's links itself.
    std::function<void(const std::string& page)> openPage;
    // When set, each frame's end waits for the pictures being written, so their `file` events come at
    // the same point of every run (headless replays). Otherwise a frame reports the writes done by then.
    bool waitForWritesEachFrame = false;

    // The settings file inside the writable directory.
    static constexpr const char* kSettingsFile = "settings.txt";
    // Points the files at the asset root and the writable directory and opens the settings stored there
    // (known: the keys the game reads, see Settings::open).
    void openStorage(const std::string& assetRoot, const std::string& writableDir, Settings::KnownKeys known = {});
    // Why this game's progress is not being kept, for the player to see (the window's title, the page);
    // empty while it is.
    const std::string& storageNotice() const {
        return files.readerNote().empty() ? settings.unsavedReason() : files.readerNote();
    }
    // One frame of dt seconds: simulated time moves on, then the stage ticks (actions, timers, the
    // deferred scene switch, the pool drain). While the loop is stopped only the switch and drain run.
    // Then some of the pictures the last switch let go are freed (see releaseUnusedPictures).
    void frame(double dt);
    // About this much of those pictures' pixels is freed a frame, one picture of the stage's design
    // size: a level's pictures freed at once would cost the switch's frame milliseconds.
    std::size_t pictureBytesFreedPerFrame() const;
    // Reports the picture writes finished so far (a `file` change, or a log line when one failed); with
    // wait, after all of them have finished. Called at each frame's end and before the game stops.
    void reportFinishedWrites(bool wait);
    // Lets go of the atlases and pictures nothing on the stage holds any more (the pictures over the
    // next frames), of the canvas stock not prepared or used since the previous switch and of the
    // decoded effects no recent scene used (after a scene switch).
    void releaseUnusedPictures();
};

}  // namespace engine
