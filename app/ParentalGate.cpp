/*
 * Builds the sum card over a screen and turns finger lifts into digits, a close or a pass. open()
 * picks the question, switches the screen's menus off and attaches the gate under a fixed tag, by
 * which isOpenOn() and closeOn() find it again. Touches then drive it: held_ remembers a finger's
 * key, and press() gathers two digits in typed_ and checks them. Passing, giving up and the back
 * key all go through close(), which gives the menus back.
 */
#include "app/ParentalGate.h"

#include <algorithm>

#include "app/GameLayer.h"
#include "engine/actions/Action.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"

namespace {

constexpr int kClose = -1, kNoKey = -2;
constexpr int kSumCount = int(std::size(ParentalGate::kSums));
constexpr engine::Size kCard{760, 900};

// Every menu under `node`, for switching them off while the gate is open.
void collectMenus(engine::Node* node, std::vector<engine::Ref<engine::Menu>>& out) {
    for (const auto& child : node->children()) {
        if (auto* menu = dynamic_cast<engine::Menu*>(child.get())) out.emplace_back(menu);
        collectMenus(child.get(), out);
    }
}

// Which question the next gate asks: one after the other for the life of the process.
int nextQuestion() {
    // Counts up across gates, so the six sums come in turn and the seventh gate asks the first
    // again.
    static int asked = 0;
    return asked++ % kSumCount;
}

}  // namespace

void ParentalGate::open(engine::Layer* screen, std::function<void()> passed) {
    if (!screen || isOpenOn(screen)) return;
    auto* gate = engine::Layer::create<ParentalGate>(screen->engine());
    if (!gate) return;
    gate->passed_ = std::move(passed);
    gate->build(nextQuestion());
    // The screen's own menus take touches before any layer: they are off until the gate closes.
    collectMenus(screen, gate->paused_);
    // Menus the screen had already switched off are dropped from the list, or close() would enable
    // them against the screen's wish.
    std::erase_if(gate->paused_, [](const auto& m) { return !m->isEnabled(); });
    for (const auto& m : gate->paused_) m->setEnabled(false);
    screen->addChild(gate, 10000, kTag);
}

bool ParentalGate::isOpenOn(const engine::Node* screen) { return screen && screen->getChildByTag(kTag); }

bool ParentalGate::closeOn(engine::Node* screen) {
    auto* gate = screen ? dynamic_cast<ParentalGate*>(screen->getChildByTag(kTag)) : nullptr;
    if (!gate) return false;
    gate->close();
    return true;
}

bool ParentalGate::init() {
    if (!engine::Layer::init()) return false;
    setTouchEnabled(true);
    return true;
}

void ParentalGate::build(int question) {
    const Sum sum = kSums[question];
    // Must have two digits, because press() checks as soon as two keys are in; the sums give 11 to
    // 17.
    answer_ = sum.a + sum.b;
    const engine::Size win = engine().stage.winSize();
    auto* shade = engine::Sprite::createRect(engine(), win);
    shade->setColor({20, 30, 40});
    shade->setOpacity(190);
    shade->setPosition(win.w / 2, win.h / 2);
    addChild(shade, 0);

    card_ = engine::Sprite::create(engine(), "gate/card.png");
    card_->setPosition(win.w / 2, win.h / 2);
    addChild(card_, 1);
    auto* words = engine::Sprite::create(engine(), GameLayer::numbered("gate/question-%d.png", question + 1));
    words->setPosition(kCard.w / 2, 650);
    card_->addChild(words);
    answerBox_ = engine::Sprite::create(engine(), "gate/answer.png");
    answerBox_->setPosition(kCard.w / 2, 470);
    card_->addChild(answerBox_);
    // Two rows of five keys: 1 to 5, then 6 to 9 and 0.
    keys_.assign(10, nullptr);
    for (int i = 0; i < 10; ++i) {
        // The last key wraps round to 0. Digit 7 has i = 6: second column, lower row, so x = 380 -
        // 140 = 240.
        const int digit = (i + 1) % 10;
        auto* key = engine::Sprite::create(engine(), GameLayer::numbered("gate/key-%d.png", digit));
        key->setPosition(kCard.w / 2 + float(i % 5 - 2) * 140.0f, i < 5 ? 300.0f : 170.0f);
        card_->addChild(key);
        keys_[std::size_t(digit)] = key;
    }
    close_ = engine::Sprite::create(engine(), "gate/close.png");
    close_->setPosition(kCard.w - 56, kCard.h - 56);
    card_->addChild(close_);
    // The card pops in as the game's dialogs do.
    card_->setScale(0.6f);
    card_->runAction(engine::sequence(engine::scaleTo(0.12, 1.05f), engine::scaleTo(0.08, 1.0f)));
    engine::log("parental gate: %d plus %d", sum.a, sum.b);
}

// Tests world boxes, so the touch point needs no conversion into the card's space; an empty box
// never counts.
int ParentalGate::keyAt(engine::Vec2 world) const {
    auto inside = [&](const engine::Sprite* s) {
        const engine::Rect box = s->worldBoundingBox();
        return box.w > 0 && box.h > 0 && box.contains(world);
    };
    if (inside(close_)) return kClose;
    for (int d = 0; d < 10; ++d)
        if (inside(keys_[std::size_t(d)])) return d;
    return kNoKey;
}

void ParentalGate::onTouchesBegan(const engine::TouchSet& touches) {
    for (const auto& t : touches.all()) {
        const int key = keyAt(t.world);
        // An id seen before loses its old key first, so held_ has at most one entry per finger,
        // even when an earlier lift never arrived.
        std::erase_if(held_, [&](const auto& h) { return h.first == t.id; });
        if (key != kNoKey) held_.emplace_back(t.id, key);
    }
}

void ParentalGate::onTouchesEnded(const engine::TouchSet& touches) {
    for (const auto& t : touches.all()) {
        auto h = std::find_if(held_.begin(), held_.end(), [&](const auto& e) { return e.first == t.id; });
        if (h == held_.end()) continue;
        const int key = h->second;
        held_.erase(h);
        // Lifted on the key it went down on: pressed.
        if (keyAt(t.world) == key) {
            // press() may close the gate and drop the last other reference to it; this one keeps
            // it alive for the parent() test below.
            engine::Ref<ParentalGate> keep(this);
            press(key);
            if (!parent()) return;  // closed
        }
    }
}

void ParentalGate::press(int key) {
    engine().audio.playEffect("sounds/click.wav");
    if (key == kClose) {
        close();
        return;
    }
    typed_.push_back(key);
    showTyped();
    if (typed_.size() < 2) return;
    const int typed = typed_[0] * 10 + typed_[1];
    typed_.clear();
    if (typed == answer_) {
        // Moved out before close(), so the call-back runs from a local, with the gate detached and
        // the screen's menus on again.
        auto passed = std::move(passed_);
        close();
        engine::log("parental gate: passed");
        if (passed) passed();
        return;
    }
    engine::log("parental gate: wrong answer");
    if (++wrong_ >= kWrongAnswersAllowed) {
        close();
        return;
    }
    // Wrong: the box shakes and empties for another try.
    answerBox_->runAction(engine::sequence(engine::moveBy(0.05, {-14, 0}), engine::moveBy(0.1, {28, 0}),
                                           engine::moveBy(0.05, {-14, 0})));
    // By 0.3 s the 0.2 s shake is over. typed_ is already empty, so the wrong digits vanish here;
    // a digit typed meanwhile is drawn again and stays.
    scheduleOnce([this] { showTyped(); }, 0.3f, "empty the answer");
}

void ParentalGate::showTyped() {
    for (auto* s : shown_) s->removeFromParent();
    shown_.clear();
    const engine::Size box = answerBox_->contentSize();
    for (std::size_t i = 0; i < typed_.size(); ++i) {
        auto* digit = engine::Sprite::create(engine(), GameLayer::numbered("gate/digit-%d.png", typed_[i]));
        // Two slots around the centre: the first digit 30 left of it, the second 30 right.
        digit->setPosition(box.w / 2 + (float(i) - 0.5f) * 60.0f, box.h / 2);
        answerBox_->addChild(digit);
        shown_.push_back(digit);
    }
}

// removeFromParent() stays last, as it may free the gate. The Refs in paused_ keep each menu alive
// until here, even one the screen removed meanwhile.
void ParentalGate::close() {
    for (const auto& m : paused_) m->setEnabled(true);
    paused_.clear();
    removeFromParent();
}
