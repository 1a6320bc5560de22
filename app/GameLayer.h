#pragma once
// The frame every screen of the game is built on: creation path, touch point and hit test, timed
// call-backs, sound effects, the recurring loops (pulse, blink, hand guide), star burst, rainbow
// shower, progress bar and buttons, level photo capture and scene changes.
#include <array>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/Frac.h"
#include "engine/actions/Action.h"
#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "engine/particles/Emitter.h"
#include "engine/platform/Engine.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

// Boilerplate of a screen class: scene(), create() and the class name the trace reports.
// When init() fails the scene stays empty; changeSceneTo then keeps the running scene.
#define PEBBLE_SCENE(Name)                                                      \
public:                                                                         \
    static engine::Scene* scene(engine::Engine& eng) {                          \
        auto* s = engine::Scene::create(eng);                                   \
        if (auto* layer = create(eng)) s->addChild(layer);                      \
        else engine::log("%s could not be built", #Name);                      \
        return s;                                                               \
    }                                                                           \
    static Name* create(engine::Engine& eng) { return engine::Layer::create<Name>(eng); } \
    const char* className() const override { return #Name; }                    \
                                                                                \
private:

// The same for the scene of a level: kLevel names the level's row in kLevelRows (app/Levels.h).
#define PEBBLE_LEVEL_SCENE(Name, N)                                             \
public:                                                                         \
    static constexpr int kLevel = N;                                            \
    int levelNumber() const override { return kLevel; }                         \
    PEBBLE_SCENE(Name)

class GameLayer : public engine::Layer {
public:
    // Where a tool tray (addToolTray) and its icons lie.
    static constexpr std::size_t kTrayIcons = 5;
    struct TrayLayout {
        engine::Vec2 pos;                            // left edge, vertical centre
        const char* iconPattern;                     // numbered icons 1..kTrayIcons
        std::array<engine::Vec2, kTrayIcons> icons;  // in the tray's own space
    };

    // Runs the layer's own init and reads winSize. The first scene of a level whose row asks for the
    // start interstitial schedules it here; a level's scene gets the photo's canvas ready and reads the
    // popup's pictures ahead. Scenes switch on touches and the back key themselves.
    bool init() override;
    // Level scenes go back to the level selection; other screens override.
    void onBackKey() override;
    // The level this scene belongs to (1 to kLevelCount), or 0 for the screens around the levels.
    virtual int levelNumber() const { return 0; }

    // Replaces the running scene with the named scene class (see app/SceneLookup.h). An unknown name or a
    // scene whose init failed keeps the running scene (with a log line). Returns whether it switched.
    bool changeSceneTo(const std::string& className);
    // Replaces the running scene with `scene` under the same rule.
    bool changeSceneTo(engine::Scene* scene);

    // Where a level photo (or another picture the game saves) lives: the photo folder of `files`
    // followed by the file name. The capture and the photo wall both use it.
    static std::string photoPath(const engine::Files& files, const std::string& fileName);

    // A numbered picture path: the first "%d" of the pattern replaced by n ("selection/%d.png", 3 gives
    // "selection/3.png"). A null pattern gives an empty path.
    static std::string numbered(const char* pattern, int n);

    // repeat-forever(sequence(scale-to(seconds, a), scale-to(seconds, b))).
    static engine::ActionPtr pulseLoop(double seconds, float a, float b);
    // The closed-eyes overlay of a character fades in for a moment every few seconds.
    static engine::ActionPtr blinkLoop();
    // The pointing hand that shows a child what to drag: glides from `from` to `to` in 1 s, jumps back.
    static engine::ActionPtr guideLoop(engine::Vec2 from, engine::Vec2 to);

protected:
    engine::Size winSize{};

    // A point given as fractions of the window size.
    engine::Vec2 at(float fx, float fy) const { return {fx * winSize.w, fy * winSize.h}; }
    engine::Vec2 at(Frac f) const { return at(f.x, f.y); }

    // One touch of the set in world points; false for an empty set.
    static bool touchPoint(const engine::TouchSet& touches, engine::Vec2& out);
    // Bounding box (in the parent's space) contains p. A box of zero width or height (a node scaled to
    // 0, such as a button that has not popped up yet) is never hit.
    static bool hit(const engine::Node* node, engine::Vec2 p);
    // For a child of a sprite: converts the world point into the parent's node space first.
    static bool hitChild(const engine::Node* child, engine::Vec2 world);

    // Sound effects: playSound returns the effect's id, for stopping a loop with stopSound.
    unsigned playSound(const std::string& path, bool loop = false);
    void stopSound(unsigned id);
    void stopAllSounds();

    // Adds a sprite of `path` at `pos` with z to `parent` (default: this layer).
    engine::Sprite* addSprite(const std::string& path, engine::Vec2 pos, int z = 0, engine::Node* parent = nullptr);

    // sequence(delay, call-back) on this layer: dies with the scene.
    void after(double seconds, std::function<void()> fn);
    // Runs pulseLoop(1 s, a, b) on node.
    static engine::Action* pulse(engine::Node* node, float a, float b);

    // Star burst from "star.plist" at the window centre (showParticle12345).
    engine::Emitter* showParticle12345(float scale, float life, int z, bool stopped);
    // Three rainbow emitters just above the top edge (SnowParticle).
    void SnowParticle();

    // Progress bar of the levels: back and bar at their usual places; growTo() runs a 1 s scale-to.
    struct ProgressBar {
        engine::Sprite* back = nullptr;
        engine::Sprite* bar = nullptr;
        void growTo(float scaleX) const;
    };
    ProgressBar addProgressBar(float startScaleX, int z = 1);

    // The tool tray of the dress-up and check-up levels: "grid.png" on the left edge (anchored at its
    // left middle) unfolds from a tenth of its width in 0.4 s; its numbered icons (tags 1 to 5, z 13)
    // pop one after another. Returns the tray; its icons go to `icons`.
    engine::Sprite* addToolTray(const TrayLayout& tray, int z, std::array<engine::Sprite*, kTrayIcons>& icons);

    // --- a level's two buttons --------------------------------------------------------------------
    // The home button in the top right corner (z 101), kept in homeButton.
    engine::Sprite* addHomeButton();
    // The next button below it, kept in nextButton: hidden until the level is done, pulsing between full
    // size and a little smaller. A level that wants another look makes its own sprite and keeps it in
    // nextButton.
    engine::Sprite* addNextButton(int z);
    // The buttons' touch tests. A level's touch-began handler calls them where its own order puts them
    // among its other tests; a hit does not end the handler, every later test still runs.
    // On the home button: back to the level selection.
    void touchHome(engine::Vec2 p);
    // On the next button while it shows: `sound`, the level's photos (takePhotos), then the popup.
    void touchNext(engine::Vec2 p, const char* sound = kClickSound);
    // What the next button saves before the popup: by default the level photo without the next button.
    virtual void takePhotos() { takeLevelPhoto({nextButton}); }
    static constexpr const char* kClickSound = "sounds/click.mp3";
    engine::Sprite* homeButton = nullptr;
    engine::Sprite* nextButton = nullptr;

    // Stored progress after finishing this scene's level (see Progress::raise).
    void raiseProgress() const;

    // How many pictures the level's scene saves when it is done (its photo, and any other savePicture).
    virtual int photosAtEnd() const { return 1; }
    // The level photo "level<N>.png": sets the level's photo flag, then savePicture.
    void takeLevelPhoto(std::initializer_list<engine::Node*> hide);
    // Hides `hide`, draws the running scene into a window-sized canvas and saves it as
    // photoPath(fileName). The new picture replaces an old one only once it is completely written.
    void savePicture(const std::string& fileName, std::initializer_list<engine::Node*> hide);

    // The Java calls of the game.
    static void requestInterstitial(const char* placement);  // showChartBoostInterstital
    // The interstitial a level asks for as it starts ("mid", every time). The level selection hides
    // this with its own paced request.
    void ShowAd() { requestInterstitial("mid"); }

private:
    // For a level's scene: what its end needs is made or read ahead now (see init()).
    void getReadyForTheEnd() const;
    // sequence(delay 0.2, ShowAd) on this layer, for the levels that ask for an interstitial.
    void scheduleMidAd();
};

// The stored progress value: the highest level open on the level selection.
struct Progress {
    // Reads it from `settings`; a value below 1 (first use, or a damaged or edited settings file, which would lock every
    // level for good) is stored as 1 first.
    static int read(engine::Settings& settings);
    // After finishing `level`: N -> N + 1 when the stored value equals N, then flush; the last level
    // leaves it. A level played again, or started directly on another value, leaves it as it is.
    static void raise(engine::Settings& settings, int level);
};
