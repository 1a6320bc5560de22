// Frame animation: shows named atlas frames on a sprite one after another.
#include <algorithm>
#include <cstdio>

#include "engine/actions/Action.h"
#include "engine/scene/Sprite.h"

namespace engine {
namespace {

// Spreads the frames evenly over perFrame times their number. On a target that is not a Sprite it
// shows nothing but still takes its full time.
class AnimateFrames : public TimedAction {
public:
    // The base is initialized before the members, so names.size() is read before names is moved
    // from.
    AnimateFrames(std::vector<std::string> names, double perFrame, bool restoreFirst)
        : TimedAction(perFrame * double(names.size())), names_(std::move(names)), restoreFirst_(restoreFirst) {}

private:
    void begin() override {
        sprite_ = dynamic_cast<Sprite*>(target_);
        shown_ = -1;
    }
    void update(float t) override {
        if (!sprite_ || names_.empty()) return;
        const int n = int(names_.size());
        // With 4 frames, t = 0.5 shows index 2. t = 1 would give 4, so the clamp holds the last
        // frame; it also absorbs curves that leave 0..1.
        const int index = std::clamp(int(t * float(n)), 0, n - 1);
        if (index == shown_) return;
        shown_ = index;
        sprite_->setFrame(names_[std::size_t(index)]);
    }
    void end() override {
        if (restoreFirst_ && sprite_ && !names_.empty()) sprite_->setFrame(names_.front());
    }

    std::vector<std::string> names_;
    bool restoreFirst_;
    Sprite* sprite_ = nullptr;
    int shown_ = -1;
};

}  // namespace

ActionPtr animateFrames(std::vector<std::string> names, double delayPerFrame, bool restoreFirst) {
    return std::make_unique<AnimateFrames>(std::move(names), delayPerFrame, restoreFirst);
}

// Both ends are included, and first > last gives an empty list. format must take exactly one int;
// names are cut at 511 characters.
std::vector<std::string> frameNames(const char* format, int first, int last) {
    std::vector<std::string> names;
    if (!format) return names;
    for (int k = first; k <= last; ++k) {
        char buf[512];
        std::snprintf(buf, sizeof buf, format, k);
        names.emplace_back(buf);
    }
    return names;
}

}  // namespace engine
