/*
 * Ties the platform's lifecycle hooks to the engine: launch prepares the view and sound and runs
 * the first scene, and the background and foreground hooks undo each other's work on animation,
 * music and effects.
 */
#include "shell/Application.h"

#include "app/RunState.h"
#include "engine/platform/Engine.h"
#include "scenes/GDPRScene.h"
#include "scenes/MainScene.h"

namespace {
constexpr const char* kMusic = "sounds/backgruondmusic.mp3";
constexpr float kMusicVolume = 0.7f;
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr int kStartAccountTag = 4;
}  // namespace

bool PebbleApp::applicationDidFinishLaunching() {
    auto& eng = engine();
    auto& stage = eng.stage;
    for (const auto& [key, kind] : storedKeys()) eng.settings.markUsed(key);
    // A launch through pebbleNativeInit already has its view here.
    if (!stage.hasView()) stage.createView(stage.frameSize());
    eng.audio.playMusic(kMusic, true);
    eng.audio.setMusicVolume(kMusicVolume);
    stage.setAnimationInterval(kFrameInterval);
    // MainScene's scene is built first, being an argument, and handed to GDPRScene's; the stage
    // starts with the latter.
    stage.runWithScene(GDPRScene::scene(eng, kStartAccountTag, MainScene::scene(eng)));
    return true;
}

void PebbleApp::applicationDidEnterBackground() {
    auto& eng = engine();
    eng.stage.stopAnimation();
    eng.audio.pauseMusic();
    eng.audio.pauseAllEffects();
    // The process may be ended while in the background; values set without a flush (the consent)
    // must reach the disk.
    eng.settings.flush();
}

void PebbleApp::applicationWillEnterForeground() {
    auto& eng = engine();
    eng.stage.startAnimation();
    eng.audio.resumeMusic();
    eng.audio.resumeAllEffects();
}
