/*
 * Keeps a tree of counted nodes, composes their transforms and draws them in order. Parents own
 * children through Ref while the link back up is a plain pointer, so removal and destruction clear
 * it. The child list is sorted lazily: adding or re-ordering marks it dirty, and children() sorts
 * it on the next read. Actions and timers live in the engine, and applyPause() passes the node's
 * running and paused state on to both.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Order of arrival among siblings: ties of z keep the order in which children were added (or re-z'd).
unsigned long long nextArrival() {
    static unsigned long long counter = 0;
    return ++counter;
}

// Opacities multiply as integers, rounded, so 254 under 255 stays 254.
int multiplyOpacity(int a, int b) { return (a * b + 127) / 255; }

}  // namespace

Node::~Node() {
    if (engine_) {
        engine_->actions.removeAllFor(this);
        engine_->clock.unscheduleAll(this);
    }
    // A child held by another Ref outlives this node, so its plain pointer up must not be left
    // dangling.
    for (auto& child : children_) child->parent_ = nullptr;
}

// --- transform ------------------------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    const double rad = double(rotation_) * std::numbers::pi / 180.0;
    const float cs = float(std::cos(rad)), sn = float(std::sin(rad));
    // Clockwise rotation in a y-up space: (1, 0) turns towards (0, -1).
    Affine m{cs * scaleX_, -sn * scaleX_, sn * scaleY_, cs * scaleY_, pos_.x, pos_.y};
    // The anchor is a fraction of the size, and shifting by it first puts that point at pos_: in a
    // 100 x 40 node anchored at (0.5, 0.5), local (50, 20) lands on the position.
    const Vec2 anchorPts{anchor_.x * size_.w, anchor_.y * size_.h};
    return m * Affine::translate(-anchorPts.x, -anchorPts.y);
}

Affine Node::nodeToWorldTransform() const {
    Affine m = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParentTransform() * m;
    return m;
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
    const auto inv = nodeToWorldTransform().inverted();
    // A zero scale on this node or an ancestor flattens the matrix, which then has no inverse.
    if (!inv) return kNowhere;
    const Vec2 p = inv->apply(world);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kNowhere;
    return p;
}

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::boundingBox() const { return nodeToParentTransform().applyRect({0, 0, size_.w, size_.h}); }

Rect Node::worldBoundingBox() const { return nodeToWorldTransform().applyRect({0, 0, size_.w, size_.h}); }

// --- look -----------------------------------------------------------------------------------------

bool Node::isEffectivelyVisible() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::setOpacity(int o) { opacity_ = std::clamp(o, 0, 255); }

// --- tree -----------------------------------------------------------------------------------------

void Node::setZOrder(int z) {
    z_ = z;
    // A fresh number moves the node behind siblings that already have this z in the order, even
    // when z itself is unchanged.
    arrival_ = nextArrival();
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::addChild(Node* child, int z, int tag) {
    if (!child) {
        log("addChild: no node given");
        return;
    }
    if (child == this || child->parent_) {
        log("addChild: node already has a parent");
        return;
    }
    child->z_ = z;
    child->arrival_ = nextArrival();
    if (tag != -1) child->tag_ = tag;
    child->parent_ = this;
    children_.emplace_back(child);
    childrenDirty_ = true;
    // Entering comes last, when the parent link and the list are in place, so an onEnter()
    // override can use both.
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    // Holds the child through onExit(), whose override may itself remove nodes.
    Ref<Node> keep(child);
    if (child->running_) child->onExit();
    child->cleanup();
    child->parent_ = nullptr;
    // Game code often still holds a plain pointer to a node it just removed and tests it later in the
    // same handler; the pool keeps it alive until the end of the frame.
    child->retain();
    AutoreleasePool::instance().add(child);
    // Searched by pointer, since onExit() may have changed the list meanwhile.
    std::erase_if(children_, [child](const Ref<Node>& c) { return c.get() == child; });
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeAllChildren() {
    // removeChild() erases from children_, so the loop walks a copy. A node that an earlier
    // onExit() already removed fails the parent check there and is skipped.
    const auto copy = children_;
    for (const auto& c : copy) removeChild(c.get());
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children()) if (c->tag_ == tag) return c.get();
    return nullptr;
}

// Hands out the live list, not a copy. Adding or removing children disturbs a loop over it, which
// is why onEnter() and onExit() copy it first.
const std::vector<Ref<Node>>& Node::children() const {
    sortChildrenIfNeeded();
    return children_;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Ref<Node>& a, const Ref<Node>& b) {
        // Children added with z 0, -1, 0 come out as second, first, third.
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// --- actions and timers ---------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action || !engine_) return nullptr;
    Action* handle = engine_->actions.add(this, std::move(action));
    // A node off the stage (or paused) keeps its actions waiting until it runs.
    applyPause();
    return handle;
}

void Node::stopAction(Action* action) {
    if (engine_) engine_->actions.remove(action);
}

void Node::stopAllActions() {
    if (engine_) engine_->actions.removeAllFor(this);
}

void Node::pauseActions() {
    actionsPaused_ = true;
    applyPause();
}

void Node::resumeActions() {
    actionsPaused_ = false;
    applyPause();
}

void Node::applyPause() {
    if (!engine_) return;
    // Either condition is enough to pause: resumeActions() on a node that is not running leaves it
    // frozen, and so does onEnter() after pauseActions().
    const bool paused = !running_ || actionsPaused_;
    engine_->actions.pauseTarget(this, paused);
    engine_->clock.pauseTarget(this, paused);
}

size_t Node::runningActionCount() const { return engine_ ? engine_->actions.countFor(this) : 0; }

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    if (!engine_) return;
    engine_->clock.schedule(this, std::move(fn), interval, false, key);
    applyPause();
}

void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
    // An empty fn is refused here because the wrapper below would hide it from the clock, and
    // calling it would throw.
    if (!engine_ || !fn) return;
    engine_->clock.schedule(this, [fn = std::move(fn)](float) { fn(); }, delay, true, key);
    applyPause();
}

void Node::unschedule(const std::string& key) {
    if (engine_) engine_->clock.unschedule(this, key);
}

// --- life cycle -----------------------------------------------------------------------------------

void Node::onEnter() {
    running_ = true;
    applyPause();
    // The copy keeps children alive while overrides add or remove siblings. The checks skip a
    // child that has left or already entered; one added meanwhile is entered by addChild(), as
    // running_ is already true.
    const auto copy = children();
    for (const auto& c : copy)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    // Children leave first, the reverse of onEnter(), and running_ stays true until they have.
    const auto copy = children();
    for (const auto& c : copy)
        if (c->parent_ == this && c->running_) c->onExit();
    running_ = false;
    applyPause();
}

// Drops the work instead of pausing it, so a node removed and added again comes back without its
// earlier actions or timers.
void Node::cleanup() {
    if (engine_) {
        engine_->actions.removeAllFor(this);
        engine_->clock.unscheduleAll(this);
    }
    const auto copy = children_;
    for (const auto& c : copy) c->cleanup();
}

// --- drawing --------------------------------------------------------------------------------------

void Node::visit(Renderer& r, const Affine& parentWorld, int parentOpacity) {
    if (!visible_) return;
    const Affine world = parentWorld * nodeToParentTransform();
    const int shown = multiplyOpacity(opacity_, parentOpacity);
    // With cascading off, children get 255 instead of parentOpacity, so even an ancestor's fade
    // stops at this node. With it on, 128 under 128 hands down (16384 + 127) / 255 = 64.
    const int handedDown = cascadeOpacity_ ? shown : 255;
    // This is the live list, so drawing code must not add, remove or re-order this node's
    // children.
    const auto& kids = children();
    std::size_t i = 0;
    // Children with a negative z draw behind their parent.
    for (; i < kids.size() && kids[i]->z_ < 0; ++i) kids[i]->visit(r, world, handedDown);
    draw(r, world, shown);
    for (; i < kids.size(); ++i) kids[i]->visit(r, world, handedDown);
}

}  // namespace engine
