/*
 * Carries one held tool with the finger and decides when its hold ends. take() chooses a row with
 * takable() and takeRow(); move() runs the held row, then the followers, through step() and
 * arrive(). rows_ and followers_ share one index, and held_ is that index or kNone. The rows
 * handed out are pointers into rows_, so adding a row may leave earlier ones dangling.
 */
#include "app/DragTools.h"

#include <algorithm>

#include "app/ThingTags.h"
#include "engine/actions/Action.h"

engine::Vec2 DragTools::Bounds::clamp(engine::Vec2 p) const {
    return {std::min(std::max(p.x, low.x), high.x), std::min(std::max(p.y, low.y), high.y)};
}

// ready() is asked before the box is looked at. A grip or picture with an empty box cannot be
// taken.
bool DragTools::takable(const Row& row, engine::Vec2 p) {
    if (row.ready && !row.ready()) return false;
    const engine::Rect box = (row.grip ? row.grip : row.picture)->boundingBox();
    return box.w > 0 && box.h > 0 && box.contains(p);
}

void DragTools::begin(Row& row) {
    if (row.tagsHold) row.picture->setTag(thing::kHeld);
    if (row.onTake) row.onTake();
}

const DragTools::Row* DragTools::take(engine::Vec2 p) {
    const Row* taken = nullptr;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!takable(rows_[i], p)) continue;
        const Row* r = takeRow(i);
        // The first takable row settles the touch even when takeRow() refuses it: a touch on the
        // held tool without retake gives null, and no later row is tried.
        if (overlap_ == Overlap::takeFirst) return r;
        // With rows 0 and 2 under p, row 0 is taken, then let go as row 2 is taken. A refused row
        // leaves the earlier answer standing.
        if (r) taken = r;
    }
    return taken;
}

const DragTools::Row* DragTools::takeRow(std::size_t i) {
    if (holding()) {
        Row& h = rows_[held_];
        if (i == held_) {
            if (!h.retake) return nullptr;
            begin(h);
            return &h;
        }
        // A new finger on another tool takes that one, and the one held is let go, unless it keeps its
        // hold. One that stays held is only put down.
        if (h.keepsHold) return nullptr;
        if (h.staysHeld)
            held_ = kNone;
        else
            release();
    }
    // Set before begin(), so onTake already finds this tool held.
    held_ = i;
    begin(rows_[i]);
    return &rows_[i];
}

DragTools::Step DragTools::step(std::size_t i, engine::Vec2 p) {
    Row& r = rows_[i];
    // Runs for a held tool too, and even when follow then gives no place.
    if (followers_[i].onFollow) followers_[i].onFollow();
    if (r.follow) {
        const std::optional<engine::Vec2> place = r.follow(p);
        if (!place) return Step::stayed;
        r.picture->setPosition(*place);
    } else {
        r.picture->setPosition(r.within ? r.within->clamp(p) : p);
    }
    if (r.onMove) r.onMove();
    const bool arrived = r.arrived ? r.arrived()
                                   : r.target && r.picture->boundingBox().intersects(r.target->boundingBox());
    return arrived ? Step::arrived : Step::moved;
}

void DragTools::arrive(std::size_t i) {
    Row& r = rows_[i];
    if (r.tagsHold) r.picture->setTag(thing::kDone);
    if (r.onArrival) r.onArrival();
}

bool DragTools::move(engine::Vec2 p) {
    // Kept aside because arriving clears held_: the loop below must still skip this row, or its
    // own follower could move it twice in one call.
    const std::size_t held = held_;
    if (holding()) {
        const Step s = step(held, p);
        if (s == Step::stayed) return true;
        if (s == Step::arrived) {
            // Cleared first, so onArrival may take another tool without this line undoing it.
            held_ = kNone;
            arrive(held);
        }
    }
    bool moved = held != kNone;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Follower& f = followers_[i];
        if (i == held || !f.when || !f.when(p)) continue;
        moved = true;
        if (step(i, p) == Step::arrived) arrive(i);
    }
    return moved;
}

void DragTools::release() {
    if (!holding()) return;
    Row& r = rows_[held_];
    if (!r.staysHeld) {
        held_ = kNone;
        if (r.tagsHold) r.picture->setTag(thing::kDone);
    }
    if (r.homeWhenCovered > 0 && covered(r.picture)) sendHome(r, r.homeWhenCovered);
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
