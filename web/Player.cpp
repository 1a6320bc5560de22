#include "web/Player.h"

#include <algorithm>
#include <cstdio>

#include <emscripten.h>

#include "app/StoredKeys.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "harness/FirstScreensList.h"
#include "harness/Session.h"
#include "shell/Entry.h"
#include "shell/SceneTable.h"
#include "web/Page.h"

namespace web {

Player::~Player() {
    eng_.settings.setEventSink({});
    engine::Files::setEventSink({});
}

bool Player::start(std::string& error) {
    eng_.random.reseed(options_.seed);
    eng_.pictureWork.runWhenIdle();  // before anything asks for a read: see tick()
    const std::string assets = options_.assets.empty() ? "/assets" : options_.assets;
    eng_.openStorage(assets, options_.dataDir.empty() ? kDataDir : options_.dataDir, storedKeys());
    // The start pack's list of each level's first pictures: the selection reads the next level ahead.
    harness::readFirstScreens(eng_, assets);
    if (const std::string refused = storageError(); !refused.empty())
        engine::log("web: the browser keeps no storage for this page (%s); progress and photos last until it closes",
                    refused.c_str());
    // Each flush of the settings and each photo written or removed goes on to the browser's storage at
    // the end of that animation frame.
    eng_.settings.setEventSink([this](const std::string& op, const std::string& key, const std::string& value) {
        if (op == "flush") save();
        if (op == "set" && key == kConsentKey && value == "true") markConsent();
    });
    if (eng_.settings.getBool(kConsentKey)) markConsent();
    engine::Files::setEventSink([this](const std::string&, const std::string&) { save(); });
    eng_.openPage = [](const std::string& page) { openPage(page); };

    double cssW = 0, cssH = 0;
    canvasCssSize(cssW, cssH);
    if (!host_.open(engine::Host::Mode::Window, std::max(1, int(cssW)), std::max(1, int(cssH)), "Pebble Town", error))
        return false;
    eng_.renderer = host_.renderer();
    eng_.audio.open();
    pebbleNativeInit(eng_, host_.pixelWidth(), host_.pixelHeight());
    if (!options_.startScene.empty()) {
        engine::Scene* first = makeScene(eng_, options_.startScene);
        if (!first) {
            error = "unknown scene class '" + options_.startScene + "'";
            return false;
        }
        eng_.stage.replaceScene(first);
        eng_.stage.endFrame();
    }
    loop_.emplace(eng_, host_, options_.drawEveryFrame ? shell::FrameLoop::Drawing::EveryFrame
                                                       : shell::FrameLoop::Drawing::WhenChanged);
    return true;
}

void Player::tick(double nowMs) {
    if (!loop_) return;
    engine::Host::Events events = loop_->windowEvents();
    // The page's own calls bring the back control, the hidden tab and the page going away.
    events.touch = [this](engine::TouchPhase p, engine::Vec2 v) {
        if (!holdForLevels(p)) loop_->touches(p, {{0, v}});
    };
    events.back = [this] { back(); };
    events.close = events.background = events.foreground = events.mute = {};
    host_.pollEvents(events);
    // The game may have ended in a touch or key handler between two ticks, not only in a frame.
    if (loop_->ended() && !ended_) endGame();
    if (hidden_ || ended_) {
        loop_->forgetTime();
        return;
    }
    // The first picture (after the start, a new context or a new game) is drawn whatever the frames did.
    const shell::FrameLoop::CatchUp done = loop_->catchUp(nowMs, !drawn_);
    loop_->showStorageNotice();  // SDL shows the window's title as the page's
    frames_ += done.frames;
    frameMs_ += done.frameMs;
    if (done.drawn) {
        drawMs_ += done.drawMs;
        ++draws_;
        if (!drawn_) markFirstFrame();
        drawn_ = true;
    }
    if (loop_->ended()) endGame();
    if (saveDue_) {
        saveDue_ = false;
        saveStorage();
    }
    // A page has no worker thread: a picture read ahead (the next level's, from the selection) is read
    // in an animation frame's spare time, one a frame, and made ready for drawing at the next frame's end.
    if (emscripten_get_now() - nowMs < kReadAheadBeforeMs) eng_.pictureWork.runWaiting();
}

void Player::endGame() {
    // A page cannot close itself: what ending writes is written, the sound stops as the app's would,
    // and the page offers a new start.
    ended_ = true;
    eng_.settings.flush();
    eng_.audio.stopMusic();
    eng_.audio.stopAllEffects();
    eng_.stage.cancelAllTouches();
    saveDue_ = false;
    saveStorage();
    markEnded();
}

void Player::playAgain() {
    if (!loop_ || !ended_) return;
    // The launch again, in this process: its first scene replaces the ended one at the next frame,
    // with the progress and consent the game holds (as a new start would read them from the storage).
    ended_ = false;
    eng_.stage.clearEndRequest();
    if (auto* app = engine::Application::instance()) app->run();
    loop_->forgetTime();
    drawn_ = false;
}


bool Player::holdForLevels(engine::TouchPhase phase) {
    // Past the consent every screen leads to pictures of the levels' pack; a touch that could open one
    // waits for it (the page says so), the consent's own buttons need only the start pack.
    if (phase != engine::TouchPhase::Began || levelsReady() || sceneClass() == "GDPRScene") return false;
    waitForLevels();
    return true;
}

void Player::touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& css) {
    if (!loop_ || hidden_ || ended_ || css.empty() || holdForLevels(phase)) return;
    double cssW = 0, cssH = 0;
    canvasCssSize(cssW, cssH);
    if (cssW <= 0 || cssH <= 0) return;
    const float sx = float(host_.pixelWidth() / cssW), sy = float(host_.pixelHeight() / cssH);
    std::vector<std::pair<int, engine::Vec2>> view;
    view.reserve(css.size());
    for (const auto& [id, p] : css) view.emplace_back(id, engine::Vec2{p.x * sx, p.y * sy});
    loop_->touches(phase, view);
}

void Player::back() {
    if (loop_ && !hidden_ && !ended_) loop_->back();
}

void Player::setHidden(bool hidden) {
    if (!loop_ || hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        loop_->pause();
    } else {
        loop_->resume();
        loop_->forgetTime();  // the time away is not owed to the game
    }
    if (saveDue_) {
        saveDue_ = false;
        saveStorage();
    }
}

void Player::contextLost() {
    if (loop_) loop_->loseContext();
}

void Player::contextRestored() {
    if (!loop_) return;
    // Textures come back through the game's own path for a lost graphics context.
    if (std::string error; !loop_->restoreContext(error))
        engine::log("web: the graphics could not be made again: %s", error.c_str());
    drawn_ = false;
}

void Player::leaving() {
    if (!loop_) return;
    eng_.settings.flush();
    saveStorage();
}

std::string Player::sceneClass() const {
    engine::Scene* scene = eng_.stage.runningScene();
    return scene ? scene->layerClassName() : std::string();
}

std::optional<engine::Rect> Player::find(const std::string& picture) const {
    const engine::Node* node = harness::findNode(eng_.stage, picture);
    if (!node) return std::nullopt;
    return node->worldBoundingBox();
}

std::string Player::stats() const {
    char text[320];
    // listed: whether the levels' first pictures are listed (read ahead from the selection); readAhead:
    // pictures read ahead so far.
    std::snprintf(text, sizeof text,
                  R"({"frames":%lld,"frameMs":%.4f,"draws":%lld,"drawMs":%.4f,"width":%d,"height":%d,"listed":%s,"readAhead":%d})",
                  frames_, frames_ ? frameMs_ / double(frames_) : 0.0, draws_, draws_ ? drawMs_ / double(draws_) : 0.0,
                  host_.pixelWidth(), host_.pixelHeight(), eng_.firstScreens.empty() ? "false" : "true",
                  eng_.pictureReader.work().decoded);
    return text;
}

}  // namespace web
