#include "engine/scene/Stage.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Menu.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Every node of a tree in the order it draws: children with negative z, the node, the rest.
void collectInDrawOrder(Node* n, std::vector<Node*>& out) {
    const auto& kids = n->children();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) collectInDrawOrder(kids[i].get(), out);
    out.push_back(n);
    for (; i < kids.size(); ++i) collectInDrawOrder(kids[i].get(), out);
}

// Nodes of type T in the running scene, topmost first, held so handlers can't free them under us.
template <class T>
std::vector<Ref<T>> topmostFirst(Scene* scene) {
    std::vector<Ref<T>> found;
    if (!scene) return found;
    std::vector<Node*> order;
    collectInDrawOrder(scene, order);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto* t = dynamic_cast<T*>(*it)) found.emplace_back(t);
    return found;
}

}  // namespace

Vec2 Stage::viewToWorld(Vec2 view) const {
    const float sx = frame_.w > 0 ? design_.w / frame_.w : 1.0f;
    const float sy = frame_.h > 0 ? design_.h / frame_.h : 1.0f;
    return {view.x * sx, design_.h - view.y * sy};
}

Vec2 Stage::worldToView(Vec2 world) const {
    const float sx = design_.w > 0 ? frame_.w / design_.w : 1.0f;
    const float sy = design_.h > 0 ? frame_.h / design_.h : 1.0f;
    return {world.x * sx, (design_.h - world.y) * sy};
}

// --- scenes ---------------------------------------------------------------------------------------

void Stage::runWithScene(Scene* scene) {
    if (!scene) {
        log("runWithScene: no scene given");
        return;
    }
    if (running_) {
        replaceScene(scene);
        return;
    }
    pending_ = scene;
    switchScene();
}

void Stage::replaceScene(Scene* scene) {
    if (!scene) {
        log("replaceScene: no scene given");
        return;
    }
    pending_ = scene;  // a later request in the same frame replaces this one
}

void Stage::switchScene() {
    Ref<Scene> next = std::move(pending_);
    pending_.reset();
    if (!next || next.get() == running_.get()) return;
    Ref<Scene> old = std::move(running_);
    running_.reset();
    owners_.clear();
    if (old) {
        old->onExit();
        old->cleanup();
        owner_.audio.stopLoopsOf(old.get());
    }
    running_ = next;
    owner_.audio.setOwner(running_.get());
    running_->onEnter();
    if (sceneListener_) sceneListener_(running_.get());
    // `old` goes here: destroyed with its nodes unless someone still holds it.
}

// --- frames ---------------------------------------------------------------------------------------

void Stage::tick(double dt) {
    if (animating_) {
        owner_.actions.update(dt);
        owner_.clock.update(dt);
    }
    endFrame();
}

void Stage::endFrame() {
    // Before the switch: a picture saved on the way out of a scene is reported before the next scene.
    owner_.reportFinishedWrites(owner_.waitForWritesEachFrame);
    const bool switching = static_cast<bool>(pending_);
    if (switching) switchScene();
    AutoreleasePool::instance().drain();
    // The old scene is gone now: its pictures that the new one does not show go with it.
    if (switching) owner_.releaseUnusedPictures();
}

void Stage::draw(Renderer& r) {
    r.clear();
    if (running_) running_->visit(r, Affine::identity(), 255);
}

void Stage::shutdown() {
    owners_.clear();
    pending_.reset();
    if (Ref<Scene> old = std::move(running_)) {
        running_.reset();
        old->onExit();
        old->cleanup();
        owner_.audio.stopLoopsOf(old.get());
    }
    AutoreleasePool::instance().drain();
}

// --- input ----------------------------------------------------------------------------------------

bool Stage::onPicture(Vec2 view) const {
    return view.x >= 0 && view.y >= 0 && view.x <= frame_.w && view.y <= frame_.h;
}

Vec2 Stage::ontoPicture(Vec2 view) const {
    return {std::clamp(view.x, 0.0f, frame_.w), std::clamp(view.y, 0.0f, frame_.h)};
}

void Stage::dispatchTouches(TouchPhase phase, const std::vector<std::pair<int, Vec2>>& viewTouches) {
    if (viewTouches.empty() || !running_) return;
    Ref<Scene> scene = running_;  // the scene stays put for the whole dispatch

    std::vector<Touch> touches;
    std::vector<Touch> stale;
    for (const auto& [id, view] : viewTouches) {
        const TouchOwner* owner = ownerOf(id);
        // A down for an id that is still live means its end was lost: whoever holds the old touch
        // hears it cancelled first, or it would wait for that end for good.
        if (phase == TouchPhase::Began && owner) stale.push_back(lastTouchOf(*owner));
        // Scenes see only points on the picture: a touch that begins off it (on a bar beside the
        // picture, past the canvas) goes nowhere, and one that leaves it goes on along its edge, so a
        // thing dragged off the picture stays where the child can take it again.
        if (phase == TouchPhase::Began && !onPicture(view)) continue;
        Touch t;
        t.id = id;
        t.view = ontoPicture(view);
        t.world = viewToWorld(t.view);
        t.previousWorld = phase != TouchPhase::Began && owner ? owner->lastWorld : t.world;
        touches.push_back(t);
    }
    if (phase == TouchPhase::Began) {
        if (!stale.empty()) dispatchLater(TouchPhase::Cancelled, stale);
        if (!touches.empty()) dispatchBegan(*scene, touches);
    } else {
        dispatchLater(phase, touches);
    }
}

Touch Stage::lastTouchOf(const TouchOwner& owner) const {
    Touch t;
    t.id = owner.id;
    t.world = t.previousWorld = owner.lastWorld;
    t.view = worldToView(owner.lastWorld);
    return t;
}

Stage::TouchOwner* Stage::ownerOf(int touchId) {
    for (auto& o : owners_)
        if (o.id == touchId) return &o;
    return nullptr;
}

// Menus first: a touch that begins on an enabled item belongs to that menu alone. Every touch-enabled
// layer gets the rest, topmost first, and keeps them until they end.
void Stage::dispatchBegan(Scene& scene, const std::vector<Touch>& touches) {
    std::vector<Touch> forLayers;
    const auto menus = topmostFirst<Menu>(&scene);
    for (const Touch& t : touches) {
        std::erase_if(owners_, [&](const TouchOwner& o) { return o.id == t.id; });  // one id twice in a set
        bool claimed = false;
        for (const auto& m : menus) {
            if (m->isRunning() && m->touchBegan(t)) {
                owners_.push_back({t.id, {Ref<Node>(m.get())}, t.world});
                claimed = true;
                break;
            }
        }
        if (!claimed) forLayers.push_back(t);
    }
    if (forLayers.empty()) return;
    std::vector<Ref<Node>> receivers;
    for (const auto& layer : topmostFirst<Layer>(&scene))
        if (layer->isTouchEnabled()) receivers.emplace_back(layer.get());
    for (const Touch& t : forLayers) owners_.push_back({t.id, receivers, t.world});
    const TouchSet set(forLayers);
    for (const auto& r : receivers) {
        auto* layer = static_cast<Layer*>(r.get());
        if (layer->isRunning()) layer->onTouchesBegan(set);
    }
}

// Later phases go to whoever took the touch at its beginning; each receiver gets its touches as one set.
void Stage::dispatchLater(TouchPhase phase, const std::vector<Touch>& touches) {
    std::vector<std::pair<Ref<Node>, std::vector<Touch>>> deliveries;
    for (const Touch& t : touches) {
        TouchOwner* owner = ownerOf(t.id);
        if (!owner) continue;
        owner->lastWorld = t.world;
        for (const auto& r : owner->receivers) {
            auto d = std::find_if(deliveries.begin(), deliveries.end(),
                                  [&](const auto& e) { return e.first.get() == r.get(); });
            if (d == deliveries.end()) deliveries.push_back({r, {t}});
            else d->second.push_back(t);
        }
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
            std::erase_if(owners_, [&](const TouchOwner& o) { return o.id == t.id; });
    }
    for (auto& [receiver, mine] : deliveries) {
        if (!receiver->isRunning()) continue;  // removed, or its scene was replaced meanwhile
        if (auto* menu = dynamic_cast<Menu*>(receiver.get())) {
            for (const Touch& t : mine) {
                if (phase == TouchPhase::Moved) menu->touchMoved(t);
                else if (phase == TouchPhase::Ended) menu->touchEnded(t);
                else menu->touchCancelled(t);
            }
            continue;
        }
        auto* layer = static_cast<Layer*>(receiver.get());
        const TouchSet set(mine);
        if (phase == TouchPhase::Moved) layer->onTouchesMoved(set);
        else if (phase == TouchPhase::Ended) layer->onTouchesEnded(set);
        else layer->onTouchesCancelled(set);
    }
}

void Stage::cancelAllTouches() {
    if (owners_.empty()) return;
    std::vector<Touch> live;
    for (const TouchOwner& o : owners_) live.push_back(lastTouchOf(o));
    dispatchLater(TouchPhase::Cancelled, live);
}

void Stage::dispatchBackKey() {
    if (!running_) return;
    Ref<Scene> scene = running_;
    for (const auto& layer : topmostFirst<Layer>(scene.get()))
        if (layer->isRunning() && layer->isKeypadEnabled()) layer->onBackKey();
}

std::vector<Node*> Stage::touchableNodes() const {
    std::vector<Node*> out;
    if (!running_) return out;
    std::vector<Node*> order;
    collectInDrawOrder(running_.get(), order);
    for (Node* n : order) {
        if (auto* layer = dynamic_cast<Layer*>(n)) {
            if (layer->isTouchEnabled()) out.push_back(n);
        } else if (auto* item = dynamic_cast<MenuItem*>(n)) {
            auto* menu = dynamic_cast<Menu*>(item->parent());
            if (item->isEnabled() && item->isEffectivelyVisible() && menu && menu->isEnabled()) out.push_back(n);
        }
    }
    return out;
}

}  // namespace engine
