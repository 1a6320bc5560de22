#pragma once
// The consent screen: first scene of every run. Until the player agrees a popup slides in with a
// privacy-policy button and an agree button; once agreed, later runs pass through after 0.2 s. On
// handing over it switches the banner on and shows the scene it wraps.
#include "app/GameLayer.h"
#include "engine/core/Ref.h"

class GDPRScene : public GameLayer {
    PEBBLE_SCENE(GDPRScene)
public:
    // Stores the account tag and the scene shown next (see app/RunState.h), then builds the scene.
    static engine::Scene* scene(engine::Engine& eng, int accountTag, engine::Scene* nextScene);

    bool init() override;

private:
    void getUserConsent();
    void onPrivacyPolicyButtonClicked(engine::MenuItem* sender);
    void onAgreeButtonClicked(engine::MenuItem* sender);
    void isAgreeButtonClicked();
    static void showAdmobBannerAd();
    static void openURL(const char* address);

    engine::Sprite* backdrop = nullptr;
    engine::Sprite* consentPopup = nullptr;
    engine::Ref<engine::Scene> next_;  // taken over from sceneName
    bool handedOver_ = false;
};
