// Timed actions that move a node's property from where it is when they begin to a target value.
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// t is not clamped, so a curve that overshoots carries through to the property: from 0 to 10, t =
// 1.1 gives 11.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Serves both moveTo and moveBy; relative_ decides whether to_ is a point or an offset.
class MoveTo : public TimedAction {
public:
    MoveTo(double d, Vec2 to, bool relative) : TimedAction(d), to_(to), relative_(relative) {}

private:
    void begin() override {
        from_ = target_->position();
        // The end is fixed once, from the position at the beginning: an offset of 5 from x = 10
        // ends at 15, however the node is moved meanwhile.
        if (relative_) end_ = from_ + to_; else end_ = to_;
    }
    // Writes both coordinates from the stored ends, so any other change to the position during the
    // move is overwritten.
    void update(float t) override { target_->setPosition(lerp(from_.x, end_.x, t), lerp(from_.y, end_.y, t)); }
    Vec2 to_, from_, end_;
    bool relative_;
};

class ScaleTo : public TimedAction {
public:
    ScaleTo(double d, float sx, float sy, bool relative) : TimedAction(d), sx_(sx), sy_(sy), relative_(relative) {}

private:
    void begin() override {
        fromX_ = target_->scaleX();
        fromY_ = target_->scaleY();
        // Relative scaling multiplies: a node at 2 scaled by 1.5 ends at 3. Each axis has its own
        // factor.
        endX_ = relative_ ? fromX_ * sx_ : sx_;
        endY_ = relative_ ? fromY_ * sy_ : sy_;
    }
    void update(float t) override { target_->setScale(lerp(fromX_, endX_, t), lerp(fromY_, endY_, t)); }
    float sx_, sy_, fromX_ = 1, fromY_ = 1, endX_ = 1, endY_ = 1;
    bool relative_;
};

// Turns the short way round to an absolute angle.
class RotateTo : public TimedAction {
public:
    RotateTo(double d, float deg) : TimedAction(d), to_(deg) {}

private:
    void begin() override {
        from_ = std::fmod(target_->rotation(), 360.0f);
        diff_ = to_ - from_;
        // From 350 to 10 the difference is -340, which becomes +20. The node then ends at 370, the
        // same direction as 10, without spinning back through a whole turn.
        if (diff_ > 180) diff_ -= 360;
        if (diff_ < -180) diff_ += 360;
    }
    void update(float t) override { target_->setRotation(from_ + diff_ * t); }
    float to_, from_ = 0, diff_ = 0;
};

// Unlike RotateTo, the angle is not wrapped, so the sign of by_ picks the direction and 720 makes
// two full turns.
class RotateBy : public TimedAction {
public:
    RotateBy(double d, float deg) : TimedAction(d), by_(deg) {}

private:
    void begin() override { from_ = target_->rotation(); }
    void update(float t) override { target_->setRotation(from_ + by_ * t); }
    float by_, from_ = 0;
};

// Opacity from `from` (the node's own when negative) to `to`.
class FadeTo : public TimedAction {
public:
    FadeTo(double d, int from, int to) : TimedAction(d), from_(from), to_(to) {}

private:
    // The opacity is read only now, not at construction, so a fade later in a sequence starts from
    // what earlier steps left.
    void begin() override { start_ = from_ >= 0 ? from_ : target_->opacity(); }
    // Rounded to the nearest step rather than cut off: halfway from 0 to 255 is 127.5, which
    // becomes 128.
    void update(float t) override { target_->setOpacity(int(std::lround(lerp(float(start_), float(to_), t)))); }
    int from_, to_, start_ = 255;
};

// Touches no property; it only lets its duration pass, which makes it a gap between the steps of a
// sequence.
class Delay : public TimedAction {
public:
    using TimedAction::TimedAction;

private:
    void update(float) override {}
};

}  // namespace

ActionPtr moveTo(double d, Vec2 p) { return std::make_unique<MoveTo>(d, p, false); }
ActionPtr moveBy(double d, Vec2 delta) { return std::make_unique<MoveTo>(d, delta, true); }
ActionPtr scaleTo(double d, float s) { return std::make_unique<ScaleTo>(d, s, s, false); }
ActionPtr scaleTo(double d, float sx, float sy) { return std::make_unique<ScaleTo>(d, sx, sy, false); }
ActionPtr scaleBy(double d, float s) { return std::make_unique<ScaleTo>(d, s, s, true); }
ActionPtr rotateTo(double d, float degrees) { return std::make_unique<RotateTo>(d, degrees); }
ActionPtr rotateBy(double d, float degrees) { return std::make_unique<RotateBy>(d, degrees); }
// Fading in always runs from transparent and fading out from opaque, whatever the node shows now.
ActionPtr fadeIn(double d) { return std::make_unique<FadeTo>(d, 0, 255); }
ActionPtr fadeOut(double d) { return std::make_unique<FadeTo>(d, 255, 0); }
// The -1 makes FadeTo start from the node's own opacity.
ActionPtr fadeTo(double d, int opacity) { return std::make_unique<FadeTo>(d, -1, opacity); }
ActionPtr delay(double d) { return std::make_unique<Delay>(d); }

}  // namespace engine
