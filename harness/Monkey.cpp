#include "harness/Monkey.h"

#include <algorithm>
#include <vector>

#include "shell/SceneTable.h"
#include "engine/core/Log.h"
#include "engine/input/Menu.h"

namespace harness {
namespace {

using engine::Node;
using engine::TouchPhase;

void collectPictures(Node* n, std::vector<Node*>& out) {
    if (!n->isVisible()) return;
    if (!n->picturePath().empty()) out.push_back(n);
    for (const auto& c : n->children()) collectPictures(c.get(), out);
}

}  // namespace

engine::Vec2 Monkey::aim() {
    auto& stage = session_.engine().stage;
    const engine::Size win = stage.winSize();
    const int choice = random_.range(0, 9);
    std::vector<Node*> candidates;
    if (choice < 3) {
        // Buttons of menus and the like.
        for (Node* n : stage.touchableNodes())
            if (dynamic_cast<engine::MenuItem*>(n)) candidates.push_back(n);
    } else if (choice < 8) {
        // Game buttons and tools are plain pictures tested by the layers.
        if (auto* scene = stage.runningScene()) collectPictures(scene, candidates);
    }
    if (!candidates.empty()) {
        const Node* n = candidates[size_t(random_.range(0, int(candidates.size()) - 1))];
        const engine::Rect box = n->worldBoundingBox();
        // A finger lands on the part of the picture that shows (the stage takes no touch off it).
        const float x0 = std::max(box.x, 0.0f), y0 = std::max(box.y, 0.0f);
        const float x1 = std::min(box.x + box.w, win.w), y1 = std::min(box.y + box.h, win.h);
        if (x1 > x0 && y1 > y0 && box.w < 1e6f && box.h < 1e6f)
            return {x0 + random_.unit() * (x1 - x0), y0 + random_.unit() * (y1 - y0)};
    }
    return {random_.unit() * win.w, random_.unit() * win.h};
}

void Monkey::step() {
    const int kind = random_.range(0, 99);
    if (kind < 3) {
        session_.back();
    } else if (kind < 4) {
        session_.pause();
        session_.frames(1 + random_.range(0, 5));
        session_.resume();
    } else if (kind < 6) {
        // Two more fingers land and lift together, as one set: the game reads one touch of a set.
        const std::vector<std::pair<int, engine::Vec2>> set = {{1, aim()}, {2, aim()}};
        session_.touches(TouchPhase::Began, set);
        session_.frames(1);
        session_.touches(random_.range(0, 3) == 0 ? TouchPhase::Cancelled : TouchPhase::Ended, set);
    } else if (kind < 7 && random_.range(0, 9) == 0) {
        // Now and then the graphics context is lost and made again.
        session_.loseContext();
    } else if (!touching_) {
        last_ = aim();
        session_.touch(TouchPhase::Began, last_);
        touching_ = true;
    } else if (kind < 70) {
        // Moves stay near the finger's last spot, as a drag does.
        const engine::Size win = session_.engine().stage.winSize();
        last_ = {std::clamp(last_.x + random_.signedUnit() * 120.0f, 0.0f, win.w),
                 std::clamp(last_.y + random_.signedUnit() * 120.0f, 0.0f, win.h)};
        session_.touch(TouchPhase::Moved, last_);
    } else {
        session_.touch(TouchPhase::Ended, last_);
        touching_ = false;
    }
    session_.frames(1 + (random_.range(0, 3) == 0 ? random_.range(1, 10) : 0));
}

void Monkey::reopen() {
    // As a person reopening the app: the stored values are on disk, the launch's first scene runs again.
    session_.flushStorage();
    engine::log("monkey: the game ended; opening it again");
    if (touching_) {
        session_.touch(TouchPhase::Cancelled, last_);
        touching_ = false;
    }
    session_.resume();
    auto& stage = session_.engine().stage;
    stage.clearEndRequest();
    stage.replaceScene(makeScene(session_.engine(), "GDPRScene"));
    session_.frames(1);
}

Session::Result Monkey::run(long events) {
    for (long i = 0; i < events; ++i) {
        step();
        if (session_.gameEnded()) {
            if (session_.host().mode() == engine::Host::Mode::Window && !session_.engine().stage.endRequested())
                return {Session::Outcome::Ended, {}};  // the window was closed
            reopen();
        }
    }
    if (touching_) {
        session_.touch(TouchPhase::Ended, last_);
        touching_ = false;
        session_.frames(1);
    }
    return {};
}

}  // namespace harness
