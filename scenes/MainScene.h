#pragma once
// The title screen: play, more games, rate us, the privacy button, and on the back key a quit dialog
// whose "yes" ends the application.
#include "app/GameLayer.h"

class MainScene : public GameLayer {
    PEBBLE_SCENE(MainScene)
public:
    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesMoved(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    void onBackKey() override;

private:
    void CreatePrivacyPolicyButton();
    void OnPrivacyPolicyButtonClicked(engine::MenuItem* sender);
    static void openURL1(const char* address);
    // The dialog is open while its scale is at least 1.
    bool quitDialogOpen() const;
    // "No": the dialog shrinks away (0.2 s) and is closed.
    void closeQuitDialog();

    engine::Sprite* background = nullptr;
    engine::Sprite* titleText = nullptr;
    engine::Sprite* playButton = nullptr;
    engine::Sprite* rateUsButton = nullptr;
    engine::Sprite* moreGamesButton = nullptr;
    engine::Sprite* quitDialog = nullptr;
    engine::Sprite* quitNoButton = nullptr;
    engine::Sprite* quitYesButton = nullptr;
    engine::MenuItem* privacyButton = nullptr;
};
