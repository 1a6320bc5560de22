#include "web/Player.h"

#include <algorithm>
#include <cstdio>

#include "app/StoredKeys.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "shell/Entry.h"
#include "shell/RedrawRule.h"
#include "shell/SceneTable.h"
#include "web/Page.h"

namespace web {
namespace {

constexpr double kFrameSeconds = runner::Session::kFrame;
// After a long stall (a breakpoint, a busy machine) the game catches up at most this many frames at once.
constexpr int kMostFramesPerTick = 4;

}  // namespace

Player::~Player() {
    eng_.settings.setEventSink({});
    engine::Files::setEventSink({});
}

bool Player::start(std::string& error) {
    eng_.random.reseed(options_.seed);
    eng_.openStorage(options_.assets.empty() ? "/assets" : options_.assets,
                     options_.dataDir.empty() ? kDataDir : options_.dataDir, storedKeys());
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
    pebbleNativeInit(host_.pixelWidth(), host_.pixelHeight());
    if (!options_.startScene.empty()) {
        engine::Scene* first = makeScene(options_.startScene);
        if (!first) {
            error = "unknown scene class '" + options_.startScene + "'";
            return false;
        }
        eng_.stage.replaceScene(first);
        eng_.stage.endFrame();
    }
    session_.emplace(eng_, host_, noTrace_, false);
    return true;
}

void Player::tick(double nowMs) {
    if (!session_) return;
    host_.pollEvents({.touch =
                          [this](engine::TouchPhase p, engine::Vec2 v) {
                              if (holdForLevels(p)) return;
                              eng_.stage.dispatchTouches(p, {{0, v}});
                              redraw_.markChanged();
                          },
                      .back = [this] { back(); },
                      .close = {},
                      .background = {},
                      .foreground = {},
                      .resized =
                          [this](int w, int h) {
                              eng_.stage.setFrameSize({float(w), float(h)});
                              redraw_.markChanged();
                          }});
    if (lastMs_ < 0) lastMs_ = nowMs;
    owedSeconds_ += std::min(0.25, (nowMs - lastMs_) / 1000.0);
    lastMs_ = nowMs;
    // The game may have ended in a touch or key handler between two ticks, not only in a frame.
    if (session_->gameEnded() && !ended_) endGame();
    if (hidden_ || ended_) {
        owedSeconds_ = 0;
        return;
    }
    // Fixed 1/60 s frames as on every other platform; half a frame of slack keeps a 60 Hz display at
    // one frame a tick despite its jitter.
    // Only frames that changed something are drawn, as in the desktop's window.
    int due = 0;
    bool draw = false;
    const double start = pageMilliseconds();
    while (owedSeconds_ > kFrameSeconds / 2 && due < kMostFramesPerTick) {
        redraw_.beforeFrame(eng_);
        eng_.frame(kFrameSeconds);
        // --draw-every-frame draws them all, as the page did before (a baseline for the figures).
        draw = redraw_.afterFrame(eng_, false) || options_.drawEveryFrame || draw;
        owedSeconds_ -= kFrameSeconds;
        ++due;
    }
    if (due == kMostFramesPerTick) owedSeconds_ = 0;
    session_->showStorageNotice();  // SDL shows the window's title as the page's
    const double afterFrames = pageMilliseconds();
    frames_ += due;
    frameMs_ += afterFrames - start;
    if ((draw || !drawn_) && !contextLost_) {
        host_.draw(eng_.stage);
        drawMs_ += pageMilliseconds() - afterFrames;
        ++draws_;
        if (!drawn_) markFirstFrame();
        drawn_ = true;
    }
    if (session_->gameEnded()) endGame();
    if (saveDue_) {
        saveDue_ = false;
        saveStorage();
    }
}

void Player::endGame() {
    // A page cannot close itself: what ending writes is written, the sound stops as the app's would,
    // and the page offers a new start.
    ended_ = true;
    session_->flushStorage();
    eng_.audio.stopMusic();
    eng_.audio.stopAllEffects();
    eng_.stage.cancelAllTouches();
    saveDue_ = false;
    saveStorage();
    markEnded();
}

void Player::playAgain() {
    if (!session_ || !ended_) return;
    // The launch again, in this process: its first scene replaces the ended one at the next frame,
    // with the progress and consent the game holds (as a new start would read them from the storage).
    ended_ = false;
    eng_.stage.clearEndRequest();
    if (auto* app = engine::Application::instance()) app->run();
    lastMs_ = -1;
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
    if (!session_ || hidden_ || ended_ || css.empty() || holdForLevels(phase)) return;
    double cssW = 0, cssH = 0;
    canvasCssSize(cssW, cssH);
    if (cssW <= 0 || cssH <= 0) return;
    const float sx = float(host_.pixelWidth() / cssW), sy = float(host_.pixelHeight() / cssH);
    std::vector<std::pair<int, engine::Vec2>> view;
    view.reserve(css.size());
    for (const auto& [id, p] : css) view.emplace_back(id, engine::Vec2{p.x * sx, p.y * sy});
    eng_.stage.dispatchTouches(phase, view);
    redraw_.markChanged();
}

void Player::back() {
    if (session_ && !hidden_ && !ended_) session_->back();
}

void Player::setHidden(bool hidden) {
    if (!session_ || hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        session_->pause();
    } else {
        session_->resume();
        lastMs_ = -1;  // the time away is not owed to the game
    }
    if (saveDue_) {
        saveDue_ = false;
        saveStorage();
    }
}

void Player::contextLost() { contextLost_ = true; }

void Player::contextRestored() {
    if (!session_) return;
    // Textures come back through the game's own path for a lost graphics context.
    if (auto r = session_->loseContext(); r.outcome == runner::Session::Outcome::Failure)
        engine::log("web: the graphics could not be made again: %s", r.message.c_str());
    contextLost_ = false;
    drawn_ = false;
}

void Player::leaving() {
    if (!session_) return;
    session_->flushStorage();
    saveStorage();
}

std::string Player::sceneClass() const { return session_ ? session_->runningSceneClass() : std::string(); }

std::optional<engine::Rect> Player::find(const std::string& picture) const {
    const engine::Node* node = session_ ? session_->findNode(picture) : nullptr;
    if (!node) return std::nullopt;
    return node->worldBoundingBox();
}

std::string Player::stats() const {
    char text[256];
    std::snprintf(text, sizeof text, R"({"frames":%lld,"frameMs":%.4f,"draws":%lld,"drawMs":%.4f,"width":%d,"height":%d})",
                  frames_, frames_ ? frameMs_ / double(frames_) : 0.0, draws_, draws_ ? drawMs_ / double(draws_) : 0.0,
                  host_.pixelWidth(), host_.pixelHeight());
    return text;
}

}  // namespace web
