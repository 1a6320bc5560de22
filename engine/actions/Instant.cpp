// Actions that do one thing on their first step and are done.
#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

class InstantAction : public Action {
public:
    double step(double dt) override {
        if (done_) return dt;
        done_ = true;  // before firing, so a call that stops actions finds this one finished
        fire();
        return dt;
    }
    double duration() const override { return 0; }

protected:
    virtual void fire() = 0;
};

class Call : public InstantAction {
public:
    explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}

private:
    void fire() override {
        if (fn_) fn_();
    }
    std::function<void()> fn_;
};

class SetVisible : public InstantAction {
public:
    explicit SetVisible(bool v) : visible_(v) {}

private:
    void fire() override { target_->setVisible(visible_); }
    bool visible_;
};

class RemoveSelf : public InstantAction {
    void fire() override { target_->removeFromParent(); }
};

}  // namespace

ActionPtr call(std::function<void()> fn) { return std::make_unique<Call>(std::move(fn)); }
ActionPtr show() { return std::make_unique<SetVisible>(true); }
ActionPtr hide() { return std::make_unique<SetVisible>(false); }
ActionPtr removeSelf() { return std::make_unique<RemoveSelf>(); }

}  // namespace engine
