#include "scenes/MainScene.h"

#include "app/JavaCalls.h"
#include "app/LinkOut.h"
#include "app/Links.h"
#include "app/ParentalGate.h"

namespace {
// The path and the volume are repeated in shell/Application.cpp, which starts the same music at
// launch, so a change here belongs there too.
constexpr const char* kMusic = "sounds/backgruondmusic.mp3";
constexpr float kMusicVolume = 0.7f;
constexpr int kPrivacyTag = 4;
}  // namespace

bool MainScene::init() {
    if (!GameLayer::init()) return false;
    setKeypadEnabled(true);

    // The music starts again from the beginning each time the menu opens.
    auto& audio = engine().audio;
    audio.stopAllEffects();
    audio.stopMusic();
    audio.playMusic(kMusic, true);
    audio.setMusicVolume(kMusicVolume);

    background = addSprite("main screen/bg.png", at(0.5f, 0.5f), 0);
    titleText = addSprite("main screen/text.png", at(0.501996f, 0.524829f), 2);
    titleText->runAction(engine::forever(
        engine::sequence(engine::rotateTo(1.0, 10.0f), engine::rotateTo(1.0, -10.0f))));
    playButton = addSprite("main screen/play.png", at(0.504973f, 0.295443f), 3);
    pulse(playButton, 0.8f, 1.0f);
    rateUsButton = addSprite("main screen/rate-us.png", at(0.583448f, 0.182208f), 3);
    pulse(rateUsButton, 0.8f, 1.0f);
    moreGamesButton = addSprite("main screen/moregames.png", at(0.419514f, 0.182208f), 3);
    pulse(moreGamesButton, 1.0f, 1.2f);
    quitDialog = addSprite("main screen/are-you-sure-you-to-quit.png", at(0.5f, 0.5f), 100);
    quitDialog->setScale(0.0f);
    quitNoButton = addSprite("main screen/no.png", {410.0f, 88.00009f}, 0, quitDialog);
    quitYesButton = addSprite("main screen/yes.png", {169.0f, 88.00009f}, 0, quitDialog);
    CreatePrivacyPolicyButton();

    setKeypadEnabled(true);
    setTouchEnabled(true);
    return true;
}

void MainScene::CreatePrivacyPolicyButton() {
    privacyButton = engine::MenuItem::create(engine(), "main screen/quillfern.png", "main screen/quillfern.png",
                                             [this](engine::MenuItem* s) { OnPrivacyPolicyButtonClicked(s); });
    privacyButton->setPosition(at(0.92f, 0.16f));
    privacyButton->setTag(kPrivacyTag);
    privacyButton->setScale(1.2f);
    auto* menu = engine::Menu::create(engine(), {privacyButton});
    menu->setPosition(0, 0);
    addChild(menu, 0);
}

void MainScene::OnPrivacyPolicyButtonClicked(engine::MenuItem* sender) {
    openBehindGate(this, links::privacyPageUrl(sender->tag()), links::kPrivacyPage, openURL1);
}

void MainScene::openURL1(const char* address) { java::openURL(address); }

bool MainScene::quitDialogOpen() const { return quitDialog->scale() >= 1.0f; }

void MainScene::onTouchesBegan(const engine::TouchSet& touches) {
    engine::Vec2 p;
    if (!touchPoint(touches, p)) return;
    auto& eng = engine();
    if (ParentalGate::isOpenOn(this)) return;  // the gate answers its own touches
    // Every test runs, whatever the earlier ones found; the buttons behind the dialog keep working.
    if (hit(playButton, p)) {
        playSound("sound/click.mp3");
        changeSceneTo("SelectionScene");
    }
    if (hit(moreGamesButton, p)) {
        playSound("sounds/click.wav");
        openBehindGate(this, links::kDeveloperPageUrl, links::kMoreGamesPage, openURL1);
    }
    if (hit(rateUsButton, p)) {
        playSound("sounds/click.wav");
        openBehindGate(this, links::kStorePageUrl, links::kRateUsPage, openURL1);
    }
    if (quitDialogOpen()) {
        if (hitChild(quitYesButton, p)) {
            // Ending skips the usual background path, so the stored values are written here.
            eng.settings.flush();
            eng.stage.end();
        }
        if (hitChild(quitNoButton, p)) closeQuitDialog();
    }
}

void MainScene::closeQuitDialog() {
    quitDialog->runAction(engine::sequence(engine::scaleTo(0.1, 1.2f), engine::scaleTo(0.1, 0.0f)));
}

void MainScene::onTouchesMoved(const engine::TouchSet&) { engine::logDebug("TouchesMoved....."); }

void MainScene::onTouchesEnded(const engine::TouchSet&) { engine::logDebug("TouchesEnded....."); }

void MainScene::onBackKey() {
    if (ParentalGate::closeOn(this)) return;  // the back key leaves the grown-up's question first
    // A back key while the dialog stands open answers it "no", as a dialog's back key does; one while it
    // is still popping open pops it again.
    if (quitDialogOpen()) {
        closeQuitDialog();
        return;
    }
    engine::log("showing startapp interstial here.....");
    quitDialog->runAction(engine::sequence(engine::scaleTo(0.1, 1.3f), engine::scaleTo(0.1, 1.1f),
                                           engine::scaleTo(0.1, 1.2f)));
    requestInterstitial("quit");
}
