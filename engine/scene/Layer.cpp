/*
 * Sizes full-window nodes and clips a subtree while it draws. A layer takes its size from the
 * stage in init(), which create() calls once it has stored the engine; a scene gets its size in
 * its own create().
 */
#include "engine/scene/Layer.h"

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {
Layer::Layer() { anchor_ = {0, 0}; }

bool Layer::init() {
    if (!hasEngine()) {
        log("%s was made without an engine; it cannot be shown", className());
        return false;
    }
    setContentSize(engine().stage.winSize());
    setPosition(0, 0);
    return true;
}

Scene::Scene() { anchor_ = {0, 0}; }

Scene* Scene::create(Engine& eng) {
    auto* scene = make<Scene>(eng);
    scene->size_ = eng.stage.winSize();
    return scene;
}

std::string Scene::layerClassName() const {
    for (const auto& c : children())
        if (dynamic_cast<const Layer*>(c.get())) return c->className();
    return {};
}

void ClipNode::visit(Renderer& r, const Affine& parentWorld, int parentOpacity) {
    if (!isVisible()) return;
    // The clip spans the whole subtree, and returning before it when hidden keeps push and pop
    // paired.
    r.pushClip(clip_);
    Node::visit(r, parentWorld, parentOpacity);
    r.popClip();
}

}  // namespace engine
