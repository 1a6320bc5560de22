#pragma once
// Level 1: the baby's bath. Six steps in a fixed order, each with its own tool from the shelf:
// shampoo, sponge, shower, soap, shower again, toy duck.
#include <functional>
#include <vector>

#include "app/DragTools.h"
#include "app/GameLayer.h"

class BabySpaScene : public GameLayer {
    PEBBLE_LEVEL_SCENE(BabySpaScene, 1)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;

    // A step's turn (again, once its tool is back home): the tool waits on the shelf at its own depth;
    // for the shower, its icon is on the shelf and the head put away.
    void onShelf(bool& turn, engine::Node* icon);
    void showerOnShelf(bool& turn);
    // Start the next step.
    void activateSpongeShampoo();
    void activateShowerShampoo();
    void activateSoapIcon();
    void activateShowerSoap();
    void activateDuck();
    void activateNextBtn();
    void characterSmile();
    // A rinsed foam sprite leaves its list (it stays in the scene, invisible).
    void removeShampoo(engine::Node* foam);
    void removeSoap(engine::Node* foam);

private:
    void buildLayout();
    void showParticle();
    void taskCompletionParticle();

    void startHandGuide(engine::Vec2 from, engine::Vec2 to);
    void pauseHandGuide();
    void resumeHandGuide();
    void stopHandGuide();
    // The star burst at a tool, or at `want` (moved off the baby's face).
    void sparkleAt(const engine::Node* tool);
    void sparkleAt(engine::Vec2 want);
    void barStep();
    void pulseIcon(engine::Node* icon, double seconds);
    void flyHome(engine::Node* tool, engine::Vec2 home, std::function<void()> then);
    void giggle(bool thenActivateNext);
    void cryFace(bool crying);

    // The shelf's tools as drag rows; the shower's two come when its head is made.
    void addTools();
    void addShowerTools();
    void pickUp(engine::Sprite* tool);
    // Sponge on the head, soap on the body: a foam sprite per drag event over the area, done at `enough`.
    void scrubOver(const engine::Sprite* tool, const engine::Node* area, int foamZ, std::vector<engine::Node*>& foam,
                   bool& soundOn);
    static bool scrubbed(const engine::Sprite* tool, const engine::Node* area, const std::vector<engine::Node*>& foam,
                         std::size_t enough);
    void stopScrub(bool& soundOn);
    void scrub(engine::Vec2 p, int foamZ, std::vector<engine::Node*>& foam, bool& soundOn);
    // One shower drag over a foam list; the rinse is over on the drag that washes off the last foam that
    // shows (a rinsed sprite leaves its list only after its fade).
    static bool allRinsed(const std::vector<engine::Node*>& foam);
    void rinse(std::vector<engine::Node*>& foam, void (BabySpaScene::*remove)(engine::Node*));
    void startShowerLoop();
    void rinsed(bool& flag, void (BabySpaScene::*next)());
    void releaseShower(engine::Vec2 home, bool& turn);
    void pickUpShower(engine::Vec2 p);

    engine::Sprite *background = nullptr, *water1 = nullptr, *water2 = nullptr;
    ProgressBar progress;
    engine::Sprite *babyBody = nullptr, *eyesClosed = nullptr;
    engine::Sprite *normalFace = nullptr, *sadFace = nullptr, *smileFace = nullptr;
    engine::Sprite* toolGrid = nullptr;
    engine::Sprite *shampooIcon = nullptr, *soapIcon = nullptr, *showerIcon = nullptr, *spongeIcon = nullptr,
                   *duckIcon = nullptr;
    engine::Sprite* shampooDrop = nullptr;
    engine::Sprite *headArea = nullptr, *bodyArea = nullptr;
    engine::Sprite* duckTarget = nullptr;
    engine::Sprite* handGuide = nullptr;
    engine::Sprite* showerHead = nullptr;
    engine::Sprite* sprayArea = nullptr;
    engine::Emitter* showerSpray = nullptr;
    engine::Emitter* sparkle = nullptr;
    std::vector<engine::Node*> foamList, soapFoamList;  // the scene graph owns the sprites

    bool iconShampooFlag = false, spongeShampooFlag = false, showerShampooFlag = false, soapIconFlag = false,
         showerSoapFlag = false, toyDuckFlag = false;
    bool spongeSoundOn = false, showerSoundOn = false, soapSoundOn = false;
    unsigned scrubSoundId = 0, showerSoundId = 0;
    DragTools tools;
    engine::Vec2 touchAt{};  // where the latest touch began: the shower head jumps there when taken
};
