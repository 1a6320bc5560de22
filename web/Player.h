#pragma once
// The game played on the page: the canvas as the window, the browser's touches and mouse as fingers,
// Escape or the page's back control as the back key, a hidden tab as the app in the background, and the
// data folder kept in the browser's storage. The browser calls tick() once per animation frame; the
// game's frame loop runs the frames it owes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Design.h"
#include "engine/input/Touch.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "harness/Options.h"
#include "shell/FrameLoop.h"

namespace web {

class Player {
public:
    explicit Player(const harness::Options& options) : options_(options) {}
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the storage, the canvas and the sound, and launches the game. False with a message.
    bool start(std::string& error);
    // One animation frame at `nowMs`: the game's fixed 1/60 s frames that are due, then one drawing.
    void tick(double nowMs);

    // One phase of the fingers that changed, in CSS pixels relative to the canvas.
    void touches(engine::TouchPhase phase, const std::vector<std::pair<int, engine::Vec2>>& css);
    void back();
    void setHidden(bool hidden);
    // After the game ended (quit): starts it again from its launch, without reloading the page.
    void playAgain();
    void contextLost();
    void contextRestored();
    // The page is going away: what was set but not flushed goes to the storage.
    void leaving();

    // For tests and measurements on the page: the running scene's class, the world box of the topmost
    // visible node showing a picture, and frame figures as JSON.
    std::string sceneClass() const;
    std::optional<engine::Rect> find(const std::string& picture) const;
    std::string stats() const;

private:
    // A picture is read ahead in an animation frame only while the frame has taken less than this.
    static constexpr double kReadAheadBeforeMs = 8;
    void save() { saveDue_ = true; }
    // The game asked to end: writes what it holds, stops its sound and tells the page.
    void endGame();
    // True when a touch must wait for the levels' pictures (the page is told).
    bool holdForLevels(engine::TouchPhase phase);

    harness::Options options_;
    engine::Host host_{kDesignSize};  // made before the engine and gone after it: textures free on a live renderer
    engine::Engine eng_{kDesignSize};
    // Made once the game is launched. --draw-every-frame draws them all, as the page did before (a
    // baseline for the figures).
    std::optional<shell::FrameLoop> loop_;
    bool hidden_ = false, saveDue_ = false, drawn_ = false, ended_ = false;
    // Time spent in the game's frames and drawings, for the page's figures.
    long long frames_ = 0, draws_ = 0;
    double frameMs_ = 0, drawMs_ = 0;
};

}  // namespace web
