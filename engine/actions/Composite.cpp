// Actions made of actions: one after another, side by side, repeated.
#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Runs its steps one at a time. index_ names the current step and stepStarted_ tells whether that
// step has had its start() call, so each step reads the node's state only when its turn comes.
class Sequence : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> steps) : steps_(std::move(steps)) {
        // Null steps are dropped here because the loops below dereference every entry without a
        // check.
        std::erase(steps_, nullptr);
    }
    // The first step starts with the sequence; each later one when the step before it is done.
    void start(Node* target) override {
        Action::start(target);
        index_ = 0;
        // An empty sequence has nothing to start; its first step() skips the loop, marks it done
        // and hands back the whole dt.
        stepStarted_ = !steps_.empty();
        if (stepStarted_) steps_.front()->start(target);
    }
    // Time a step leaves over flows into the next one, so a delay followed by a call fires in the frame
    // the delay runs out.
    double step(double dt) override {
        if (done_) return dt;
        double left = dt;
        while (index_ < steps_.size()) {
            Action& current = *steps_[index_];
            if (!stepStarted_) {
                current.start(target_);
                stepStarted_ = true;
            }
            // If this step gets 0.25 and returns 0.05 when done, the next one starts in the same
            // pass and is stepped with 0.05.
            left = current.step(left);
            // A step's call-back may cancel this very sequence. Checking before the index moves on
            // keeps the following steps from starting.
            if (cancelled_) return 0;
            if (!current.isDone()) return 0;
            ++index_;
            stepStarted_ = false;
        }
        done_ = true;
        return left;
    }
    double duration() const override {
        double total = 0;
        for (const auto& s : steps_) {
            // A negative duration means endless, and one endless step makes the whole sequence
            // endless.
            if (s->duration() < 0) return -1;
            total += s->duration();
        }
        return total;
    }
    void cancel() override {
        Action::cancel();
        for (auto& s : steps_) s->cancel();
    }

private:
    std::vector<ActionPtr> steps_;
    std::size_t index_ = 0;
    bool stepStarted_ = false;
};

// Gives every unfinished part the same full dt and is done once all parts are. With no parts it
// finishes on the first step and returns dt unused.
class Together : public Action {
public:
    explicit Together(std::vector<ActionPtr> parts) : parts_(std::move(parts)) {
        std::erase(parts_, nullptr);
    }
    void start(Node* target) override {
        Action::start(target);
        for (auto& p : parts_) p->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        bool allDone = true;
        double left = dt;  // what the part finishing last leaves over
        for (auto& p : parts_) {
            // A part that ended in an earlier frame is not stepped again and has no say in the
            // time left over.
            if (p->isDone()) continue;
            const double partLeft = p->step(dt);
            if (cancelled_) return 0;
            // The smallest remainder belongs to the part that ran longest: with parts leaving 0.3
            // and 0.1, only 0.1 is free for what follows.
            if (p->isDone()) left = std::min(left, partLeft);
            else allDone = false;
        }
        if (!allDone) return 0;
        done_ = true;
        return left;
    }
    double duration() const override {
        double longest = 0;
        for (const auto& p : parts_) {
            if (p->duration() < 0) return -1;
            longest = std::max(longest, p->duration());
        }
        return longest;
    }
    void cancel() override {
        Action::cancel();
        for (auto& p : parts_) p->cancel();
    }

private:
    std::vector<ActionPtr> parts_;
};

// times < 0 repeats forever.
class Repeat : public Action {
public:
    // inner must not be null, as it is used unchecked; repeat() and forever() replace a null with
    // an empty sequence before getting here.
    Repeat(int times, ActionPtr inner) : times_(times), inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        count_ = 0;
        inner_->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        // A forever of something without duration runs once a frame instead of spinning; the cap
        // guards against tiny durations.
        const bool forever = times_ < 0;
        const bool instantInner = inner_->duration() <= 0;
        double left = dt;
        // With an inner action of 0.1 and a dt of 0.25, two rounds complete and the third gets the
        // remaining 0.05. When the cap is reached the rest of the time is dropped, but count_
        // stays, so a finite repeat goes on next frame.
        for (int rounds = 0; rounds < kMaxRoundsPerStep; ++rounds) {
            left = inner_->step(left);
            if (cancelled_ || !inner_->isDone()) return 0;
            ++count_;
            // Tested before the restart below, so the inner action is not started once more after
            // the last round.
            if (!forever && count_ >= times_) {
                done_ = true;
                return left;
            }
            // Restarted even when no time is left, so the next frame can step it straight away.
            inner_->start(target_);
            if (left <= 0 || (forever && instantInner)) return 0;
        }
        return 0;
    }
    double duration() const override {
        if (times_ < 0 || inner_->duration() < 0) return -1;
        return inner_->duration() * times_;
    }
    void cancel() override {
        Action::cancel();
        inner_->cancel();
    }

private:
    static constexpr int kMaxRoundsPerStep = 1000;
    int times_;
    int count_ = 0;
    ActionPtr inner_;
};

}  // namespace

ActionPtr sequence(std::vector<ActionPtr> steps) { return std::make_unique<Sequence>(std::move(steps)); }
ActionPtr together(std::vector<ActionPtr> parts) { return std::make_unique<Together>(std::move(parts)); }

// Negative counts become 0, since Repeat reads them as endless; such a repeat ends on its first
// step.
ActionPtr repeat(int times, ActionPtr inner) {
    if (!inner) return sequence(std::vector<ActionPtr>{});
    return std::make_unique<Repeat>(std::max(0, times), std::move(inner));
}

ActionPtr forever(ActionPtr inner) {
    if (!inner) return sequence(std::vector<ActionPtr>{});
    return std::make_unique<Repeat>(-1, std::move(inner));
}

// Sets the curve on the given action itself and returns that same object. Only the outermost
// action is looked at: a sequence is not a TimedAction, so it runs uneased. A null passes through
// without a log line.
ActionPtr eased(ease::Fn fn, ActionPtr inner) {
    if (auto* timed = dynamic_cast<TimedAction*>(inner.get())) {
        timed->setEasing(fn);
    } else if (inner) {
        log("easing applies to timed actions only; running the action without it");
    }
    return inner;
}

}  // namespace engine
