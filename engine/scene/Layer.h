#pragma once
// A full-window node that can take touches and the back key. Game screens derive from it.
#include <string>

#include "engine/input/Touch.h"
#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    Layer();
    // Makes a zero-initialised T served by eng, runs init(); autoreleased on success, deleted and null
    // on failure.
    template <class T>
    static T* create(Engine& eng) {
        T* layer = new T();
        layer->engine_ = &eng;
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        AutoreleasePool::instance().add(layer);
        return layer;
    }

    // The layer's own initialisation: the size of the engine's stage, anchored at the origin.
    virtual bool init();

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    void setKeypadEnabled(bool on) { keypadEnabled_ = on; }
    bool isKeypadEnabled() const { return keypadEnabled_; }

    virtual void onTouchesBegan(const TouchSet&) {}
    virtual void onTouchesMoved(const TouchSet&) {}
    virtual void onTouchesEnded(const TouchSet&) {}
    virtual void onTouchesCancelled(const TouchSet& t) { onTouchesEnded(t); }
    virtual void onBackKey() {}

    const char* className() const override { return "Layer"; }

private:
    bool touchEnabled_ = false, keypadEnabled_ = false;
};

// The root of what the stage shows. Game scenes hold one layer.
class Scene : public Node {
public:
    // A scene the size of the engine's stage.
    static Scene* create(Engine& eng);
    Scene();
    const char* className() const override { return "Scene"; }
    // Class name of the first child layer (what the trace reports as the running scene).
    std::string layerClassName() const;
};

// Draws its children clipped to a rectangle given in world points.
class ClipNode : public Node {
public:
    static ClipNode* create(Engine& eng, Rect worldClip) { auto* n = make<ClipNode>(eng); n->setClipRect(worldClip); return n; }
    void setClipRect(Rect r) { clip_ = r; }
    Rect clipRect() const { return clip_; }
    void visit(Renderer& r, const Affine& parentWorld, int parentOpacity) override;
    const char* className() const override { return "ClipNode"; }

private:
    Rect clip_{};
};

}  // namespace engine
