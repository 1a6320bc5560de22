/*
 * Compares a scene graph with a snapshot of it, node by node. drawn() stores what look() reads
 * from each node, keyed by address; since() reads the same values afresh and sorts the difference
 * into none, slow or other. The stored addresses are only compared, never followed, so nodes may
 * be destroyed between the two calls.
 */
#include "engine/scene/MotionWatch.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

template <class Fn>
void eachNode(const Node& node, Fn&& fn) {
    fn(node);
    for (const auto& kid : node.children()) eachNode(*kid, fn);
}

}  // namespace

MotionWatch::Seen MotionWatch::look(const Node& node) {
    const Affine world = node.nodeToWorldTransform();
    const Size s = node.contentSize();
    Seen seen{{world.apply({0, 0}), world.apply({s.w, 0}), world.apply({0, s.h}), world.apply({s.w, s.h})},
              node.opacity(), node.isVisible(), node.color(), node.picturePath()};
    return seen;
}

MotionWatch::Change MotionWatch::since(const Node& scene, int frames) const {
    // The allowance grows with the frames elapsed, counting at least one: 3 frames allow 7.5
    // points, 0 frames still 2.5.
    const float slowStep = kSlowPointsPerFrame * float(std::max(frames, 1));
    std::size_t count = 0;
    bool other = false, moved = false;
    eachNode(scene, [&](const Node& node) {
        ++count;
        if (other) return;
        const auto it = seen_.find(&node);
        if (it == seen_.end()) {
            other = true;
            return;
        }
        const Seen now = look(node);
        const Seen& was = it->second;
        if (now.opacity != was.opacity || now.visible != was.visible || !(now.color == was.color) ||
            now.picture != was.picture) {
            other = true;
            return;
        }
        for (int i = 0; i < 4; ++i) {
            const float step = std::hypot(now.corners[i].x - was.corners[i].x, now.corners[i].y - was.corners[i].y);
            if (step > slowStep) other = true;
            if (step > 0) moved = true;
        }
    });
    // A node that left the scene is met by no lookup above; it shows only as a count below the
    // stored one.
    if (other || count != seen_.size()) return Change::Other;
    return moved ? Change::Slow : Change::None;
}

void MotionWatch::drawn(const Node& scene) {
    seen_.clear();
    eachNode(scene, [this](const Node& node) { seen_.emplace(&node, look(node)); });
}

}  // namespace engine
