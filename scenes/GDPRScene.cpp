/*
 * Asks for consent once and then moves on to the scene it was given. The static scene function
 * passes its arguments to init through shared variables, and init takes the next scene into next_.
 * A stored consent and a press on the agree button both end in isAgreeButtonClicked, which turns
 * the banner on and changes the scene.
 */
#include "scenes/GDPRScene.h"

#include "app/JavaCalls.h"
#include "app/LinkOut.h"
#include "app/Links.h"
#include "app/RunState.h"
#include "engine/actions/Easing.h"

engine::Scene* GDPRScene::scene(engine::Engine& eng, int accountTag, engine::Scene* nextScene) {
    // Both values must be set before the scene is built, because init and the popup read them
    // during that call.
    currentAccountTag = accountTag;
    sceneName = nextScene;
    engine::Scene* s = scene(eng);
    sceneName.reset();  // taken over by the layer; let go here if its init failed
    return s;
}

bool GDPRScene::init() {
    if (!GameLayer::init()) return false;
    next_ = std::move(sceneName);
    if (engine().settings.getBool(kConsentKey))
        after(0.2, [this] { isAgreeButtonClicked(); });
    else
        getUserConsent();
    // Touches only: the back key does nothing on this screen.
    setTouchEnabled(true);
    return true;
}

void GDPRScene::getUserConsent() {
    backdrop = engine::Sprite::createRect(engine(), winSize);
    backdrop->setColor({0, 0, 0});
    backdrop->setOpacity(255);
    backdrop->setPosition(at(0.5f, 0.5f));
    addChild(backdrop, 0);

    const engine::Size b = backdrop->contentSize();
    consentPopup = engine::Sprite::create(engine(), "GDPRView/gdpr_popup.png");
    // The popup is a child of the backdrop, so this is in the backdrop's coordinates. With both
    // backdrop and window 600 high it starts at y 900 and slides to 300.
    consentPopup->setPosition(0.5f * b.w, 0.5f * b.h + winSize.h);  // one window height up, out of sight
    backdrop->addChild(consentPopup);

    const engine::Size p = consentPopup->contentSize();
    auto* privacy = engine::MenuItem::create(engine(), "GDPRView/privacy_policy.png", "GDPRView/privacy_policy.png",
                                             [this](engine::MenuItem* s) { onPrivacyPolicyButtonClicked(s); });
    privacy->setPosition(0.3f * p.w, 0.15f * p.h);
    // The tag carries the account tag to the click handler, which uses it to choose the address of
    // the privacy page.
    privacy->setTag(currentAccountTag);
    auto* agree = engine::MenuItem::create(engine(), "GDPRView/i_agree.png", "GDPRView/i_agree.png",
                                           [this](engine::MenuItem* s) { onAgreeButtonClicked(s); });
    agree->setPosition(0.7f * p.w, 0.15f * p.h);
    auto* menu = engine::Menu::create(engine(), {privacy, agree});
    menu->setPosition(0, 0);
    consentPopup->addChild(menu);

    consentPopup->runAction(
        engine::eased(engine::ease::backInOut, engine::moveTo(0.7, {0.5f * b.w, 0.5f * b.h})));
}

void GDPRScene::onPrivacyPolicyButtonClicked(engine::MenuItem* sender) {
    openBehindGate(this, links::privacyPageUrl(sender->tag()), links::kPrivacyPage, openURL);
}

void GDPRScene::onAgreeButtonClicked(engine::MenuItem*) {
    // Consent is stored before the scene change is tried, so it stays set in the settings even if
    // that change fails.
    engine().settings.setBool(kConsentKey, true);
    isAgreeButtonClicked();
}

void GDPRScene::isAgreeButtonClicked() {
    // Once per consent screen, however often agree is pressed before the switch.
    if (handedOver_) return;
    handedOver_ = true;
    showAdmobBannerAd();
    // A failed change clears the flag again, so another press on agree can retry; that retry also
    // asks for the banner again. next_ keeps its reference throughout, so the scene is still there
    // to be shown.
    if (!changeSceneTo(next_.get())) handedOver_ = false;
}

void GDPRScene::showAdmobBannerAd() { java::showBanner(); }

void GDPRScene::openURL(const char* address) { java::openURL(address); }
