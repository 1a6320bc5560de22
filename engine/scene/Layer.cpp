/*
 * Gives layers and scenes the stage's window size, or 960 by 1280 when no engine is current, and
 * lets a clip node wrap its subtree's drawing in a clip rectangle.
 */
#include "engine/scene/Layer.h"

#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
Size windowSize() { return hasCurrent() ? current().stage.winSize() : Size{960, 1280}; }
}  // namespace

Layer::Layer() { anchor_ = {0, 0}; }

bool Layer::init() {
    setContentSize(windowSize());
    setPosition(0, 0);
    return true;
}

Scene::Scene() {
    anchor_ = {0, 0};
    size_ = windowSize();
}

std::string Scene::layerClassName() const {
    for (const auto& c : children())
        if (dynamic_cast<const Layer*>(c.get())) return c->className();
    return {};
}

void ClipNode::visit(Renderer& r, const Affine& parentWorld, int parentOpacity) {
    if (!isVisible()) return;
    // Hidden nodes return before the push, so pushes and pops stay paired.
    r.pushClip(clip_);
    Node::visit(r, parentWorld, parentOpacity);
    r.popClip();
}

}  // namespace engine
