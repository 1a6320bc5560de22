#pragma once
// The scene-graph node: transform, z order, tag, visibility, opacity and counted children.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace engine {

class Action;
class Renderer;
struct Engine;

class Node : public RefCounted {
public:
    // A node served by `eng`: its actions and timers run on the engine's, and pictures come from its
    // store. Every node the game makes is given its engine here (or by the create of its kind).
    static Node* create(Engine& eng) { return make<Node>(eng); }
    Node() = default;
    ~Node() override;

    // The engine given at creation. Only nodes made without one (tests of geometry or drawing) have
    // none; they run no actions or timers.
    bool hasEngine() const { return engine_ != nullptr; }
    Engine& engine() const { return *engine_; }
    // An autoreleased T(args...) served by eng: how the engine's own kinds are made, and a node class of
    // one's own.
    template <class T, class... Args>
    static T* make(Engine& eng, Args&&... args) {
        T* node = makeAutoreleased<T>(std::forward<Args>(args)...);
        node->engine_ = &eng;
        return node;
    }

    // --- transform -----------------------------------------------------------------------------
    Vec2 position() const { return pos_; }
    void setPosition(Vec2 p) { pos_ = p; }
    void setPosition(float x, float y) { pos_ = {x, y}; }
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Size contentSize() const { return size_; }
    virtual void setContentSize(Size s) { size_ = s; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    // Degrees, clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float deg) { rotation_ = deg; }

    // Node space -> parent space.
    Affine nodeToParentTransform() const;
    // Node space -> world space (through every ancestor).
    Affine nodeToWorldTransform() const;
    // World point into this node's space; kNowhere when the chain cannot be inverted.
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // Content rect in the parent's space (anchor, scale and rotation included).
    Rect boundingBox() const;
    // Content rect in world space.
    Rect worldBoundingBox() const;

    // --- look ------------------------------------------------------------------------------------
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // Visible and every ancestor visible.
    bool isEffectivelyVisible() const;
    // 0..255, kept exactly as set.
    int opacity() const { return opacity_; }
    void setOpacity(int o);
    // When on, children draw with their opacity multiplied by this node's.
    void setCascadeOpacity(bool on) { cascadeOpacity_ = on; }
    Color3 color() const { return color_; }
    void setColor(Color3 c) { color_ = c; }

    // --- tree ------------------------------------------------------------------------------------
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    int zOrder() const { return z_; }
    void setZOrder(int z);
    Node* parent() const { return parent_; }
    // Takes a count on the child. A child that already has a parent is refused with a log line; a tag
    // of -1 keeps the child's own tag.
    void addChild(Node* child, int z = 0, int tag = -1);
    // Removing a child stops its actions and timers (and those of its subtree). The child itself stays
    // valid until the end of the frame, so a handler may still test it after removing it.
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    // Children sorted by z, then by insertion.
    const std::vector<Ref<Node>>& children() const;
    bool isRunning() const { return running_; }

    // --- actions and timers ----------------------------------------------------------------------
    // Starts an action on this node; returns a handle valid while the action runs.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAction(Action* action);
    void stopAllActions();
    // Freezes / thaws this node's actions and timers in place; actions started while frozen wait too.
    // A node off the running scene is frozen regardless.
    void pauseActions();
    void resumeActions();
    size_t runningActionCount() const;
    // Calls fn every interval seconds (0 = every frame) until unscheduled or the node is removed.
    void schedule(std::function<void(float dt)> fn, float interval, const std::string& key);
    void scheduleOnce(std::function<void()> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);

    // --- life cycle ------------------------------------------------------------------------------
    virtual void onEnter();  // joined the running scene
    virtual void onExit();   // left it
    // Stops actions and timers of this node and its subtree; they never fire afterwards.
    void cleanup();

    // --- drawing ---------------------------------------------------------------------------------
    // Draws this subtree; parentOpacity is the multiplied opacity handed down (255 when none).
    virtual void visit(Renderer& r, const Affine& parentWorld, int parentOpacity);
    virtual void draw(Renderer& /*r*/, const Affine& /*world*/, int /*opacity*/) {}

    // --- introspection (trace dump, script targets) ------------------------------------------------
    virtual const char* className() const { return "Node"; }
    // The picture path this node shows ("" when none).
    virtual std::string picturePath() const { return {}; }

protected:
    void sortChildrenIfNeeded() const;
    // Pauses or runs this node's actions and timers as its running and paused states say.
    void applyPause();

    Vec2 pos_{};
    Vec2 anchor_{0, 0};
    Size size_{};
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    int z_ = 0, tag_ = -1, opacity_ = 255;
    bool visible_ = true, cascadeOpacity_ = false, running_ = false, actionsPaused_ = false;
    Color3 color_{};
    Node* parent_ = nullptr;
    Engine* engine_ = nullptr;
    mutable std::vector<Ref<Node>> children_;
    mutable bool childrenDirty_ = false;
    unsigned long long arrival_ = 0;  // insertion order among siblings
};

}  // namespace engine
