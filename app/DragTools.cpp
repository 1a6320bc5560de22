#include "app/DragTools.h"

#include "engine/actions/Action.h"

bool DragTools::takable(const Row& row, engine::Vec2 p) {
    if (row.ready && !row.ready()) return false;
    const engine::Rect box = (row.grip ? row.grip : row.picture)->boundingBox();
    return box.w > 0 && box.h > 0 && box.contains(p);
}

const DragTools::Row* DragTools::take(engine::Vec2 p) {
    std::size_t under = kNone;
    for (std::size_t i = 0; i < rows_.size() && under == kNone; ++i)
        if (takable(rows_[i], p)) under = i;
    if (under == kNone) return nullptr;
    if (holding()) {
        Row& r = rows_[held_];
        if (under == held_) {
            if (!r.retake) return nullptr;
            if (r.onTake) r.onTake();
            return &r;
        }
        // A new finger on another tool takes that one, and the one held is let go, unless it keeps its
        // hold.
        if (r.keepsHold) return nullptr;
        release();
    }
    held_ = under;
    Row& r = rows_[under];
    if (r.onTake) r.onTake();
    return &r;
}

DragTools::Step DragTools::step(std::size_t i, engine::Vec2 p) {
    Row& r = rows_[i];
    if (followers_[i].onFollow) followers_[i].onFollow();
    if (r.follow) {
        const std::optional<engine::Vec2> place = r.follow(p);
        if (!place) return Step::stayed;
        r.picture->setPosition(*place);
    } else {
        r.picture->setPosition(p);
    }
    if (r.onMove) r.onMove();
    const bool arrived = r.arrived ? r.arrived()
                                   : r.target && r.picture->boundingBox().intersects(r.target->boundingBox());
    return arrived ? Step::arrived : Step::moved;
}

bool DragTools::move(engine::Vec2 p) {
    const std::size_t held = held_;
    if (holding()) {
        const Step s = step(held, p);
        if (s == Step::stayed) return true;
        if (s == Step::arrived) {
            held_ = kNone;
            if (rows_[held].onArrival) rows_[held].onArrival();
        }
    }
    bool moved = held != kNone;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Follower& f = followers_[i];
        if (i == held || !f.when || !f.when(p)) continue;
        moved = true;
        if (step(i, p) == Step::arrived && rows_[i].onArrival) rows_[i].onArrival();
    }
    return moved;
}

void DragTools::release() {
    if (!holding()) return;
    Row& r = rows_[held_];
    held_ = kNone;
    if (r.onRelease) r.onRelease(r);
}

bool DragTools::covered(const engine::Node* picture) {
    const engine::Node* parent = picture ? picture->parent() : nullptr;
    if (!parent) return false;
    const engine::Vec2 centre = picture->boundingBox().center();
    bool above = false;  // siblings are kept in drawing order
    for (const auto& sibling : parent->children()) {
        if (sibling.get() == picture) {
            above = true;
            continue;
        }
        if (!above || !sibling->isVisible() || sibling->opacity() == 0) continue;
        const engine::Rect box = sibling->boundingBox();
        if (box.w > 0 && box.h > 0 && box.contains(centre)) return true;
    }
    return false;
}

void DragTools::sendHome(const Row& row, double seconds) {
    row.picture->runAction(engine::moveTo(seconds, row.home));
}
