#pragma once
// The grown-up's step in front of every link out of the game: a card over the dimmed screen asks a sum
// written in words ("what is seven plus five?") and takes the two-digit answer on a keypad. A child who
// cannot read it passes by tapping once in a hundred tries; three wrong answers or the X close it.
// While it is open the screen's own menus under it take no touches, and the screen's layer asks
// isOpenOn() before acting on one. Keys act when the finger lifts, so on the web the page opened after
// the answer counts as the person's own action (a browser lets a page open a tab only then).
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Menu.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

class ParentalGate : public engine::Layer {
public:
    // Opens a gate over `screen` (a layer of the running scene); `passed` runs once the right answer
    // is typed, after the gate closed. Does nothing while a gate is already open there.
    static void open(engine::Layer* screen, std::function<void()> passed);
    // Whether a gate is open over this screen.
    static bool isOpenOn(const engine::Node* screen);
    // Closes the gate open over this screen (the back key); false when none was.
    static bool closeOn(engine::Node* screen);

    // The sums, in the order of their pictures gate/question-N.png (tools/assetgen/manifest/nav.txt):
    // each gate asks the next one, so no answer can be learnt by heart.
    struct Sum {
        int a, b;
    };
    static constexpr Sum kSums[] = {{7, 5}, {8, 6}, {9, 4}, {6, 5}, {9, 8}, {7, 8}};
    static constexpr int kWrongAnswersAllowed = 3;

    bool init() override;
    void onTouchesBegan(const engine::TouchSet& touches) override;
    void onTouchesEnded(const engine::TouchSet& touches) override;
    const char* className() const override { return "ParentalGate"; }

private:
    static constexpr int kTag = 7300;  // the gate among the screen's children
    void build(int question);
    void press(int key);  // 0-9 a digit, -1 the close button
    void close();
    int keyAt(engine::Vec2 world) const;
    void showTyped();

    std::function<void()> passed_;
    int answer_ = 0, wrong_ = 0;
    std::vector<int> typed_;
    std::vector<engine::Sprite*> keys_;  // keys_[d] shows digit d
    engine::Sprite* card_ = nullptr;
    engine::Sprite* close_ = nullptr;
    engine::Sprite* answerBox_ = nullptr;
    std::vector<engine::Sprite*> shown_;  // the typed digits in the answer box
    std::vector<engine::Ref<engine::Menu>> paused_;  // the screen's menus, off while the gate is open
    std::vector<std::pair<int, int>> held_;  // finger id -> key it went down on
};
