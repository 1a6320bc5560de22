#include "scenes/PopUp.h"

#include "app/JavaCalls.h"
#include "app/SharedPictures.h"
#include "scenes/LastScene.h"
#include "scenes/SelectionScene.h"

using namespace engine;

namespace {
// The next button's pulse; at the smaller scale its 120-point height is 109 points, 44 CSS pixels on a
// phone 390 pixels wide.
constexpr float kNextPulseFrom = 0.91f, kNextPulseTo = 1.0f;
// The photo wall's own pictures are asked for once the banner has popped: each is a screen-sized
// texture made in a frame of its own, and the popup's first frames already carry the scene switch. They
// are ready long before the next button shows (2.6 s). Its photos are asked for at once: they are shrunk
// from the pixels the writer still holds for the photo just taken, and are small to upload.
constexpr double kWallReadAfterSeconds = 0.6;
}  // namespace

bool PopUp::init() {
    if (!GameLayer::init()) return false;

    using namespace shared_pictures;
    background = addSprite(kPopUpBackground, at(0.5f, 0.5f), 0);
    banner = addSprite(kPopUpBanner, at(0.5f, 0.585027f), 3);
    banner->setScale(0.0f);
    nextButton = addSprite(kNextButton, at(0.415f, 0.077735f), 3, banner);
    nextButton->setScale(0.0f);
    star1 = addSprite(kStars[0], {169.89738f, 451.66833f}, 3, banner);
    star2 = addSprite(kStars[1], {397.60895f, 535.2508f}, 3, banner);
    star3 = addSprite(kStars[2], {625.8123f, 450.16833f}, 3, banner);
    for (Sprite* star : {star1, star2, star3}) star->setOpacity(0);

    // 0 - 0.6 s the banner pops, the stars fade in at 1.0, 1.5 and 2.0 s, the button shows at 2.6 s.
    banner->runAction(sequence(scaleTo(0.2, 1.2f), scaleTo(0.2, 0.8f), scaleTo(0.2, 1.0f), delay(2.0),
                               call([this] { next(); })));
    star1->runAction(sequence(delay(1.0), fadeIn(0.5)));
    star2->runAction(sequence(delay(1.5), fadeIn(0.5)));
    star3->runAction(sequence(delay(2.0), fadeIn(0.5)));
    runAction(sequence(delay(1.0), call([this] { sound(); }), delay(0.5), call([this] { sound(); }), delay(0.5),
                       call([this] { sound(); })));

    // The photo wall comes next: its pictures and photos are read during the popup, off the frame.
    LastScene::readPhotosAhead(engine());
    after(kWallReadAfterSeconds, [this] { LastScene::readPicturesAhead(engine()); });

    setKeypadEnabled(true);
    setTouchEnabled(true);
    return true;
}

void PopUp::next() {
    // The pulse starts second and so decides the scale shown.
    nextButton->runAction(sequence(scaleTo(0.2, 1.2f), scaleTo(0.2, 0.8f), scaleTo(0.2, 1.0f)));
    pulse(nextButton, kNextPulseFrom, kNextPulseTo);
}

void PopUp::sound() { playSound("sounds/sparkle.wav"); }

void PopUp::changeScene() { changeSceneTo("LastScene"); }

void PopUp::onTouchesBegan(const TouchSet& touches) {
    Vec2 p;
    if (!touchPoint(touches, p)) return;
    // Until next() has run the button has scale 0 and cannot be hit.
    if (hitChild(nextButton, p)) {
        playSound("sounds/click.mp3");
        runAction(sequence(delay(0.0), call([this] { changeScene(); })));
    }
}

void PopUp::onTouchesMoved(const TouchSet&) { logDebug("TouchesMoved....."); }

void PopUp::onTouchesEnded(const TouchSet&) { logDebug("TouchesEnded....."); }

void PopUp::onBackKey() {
    log("showing startapp interstial here.....");
    java::showExitDialog();
}
