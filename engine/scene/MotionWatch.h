#pragma once
// Tells how a scene's picture has changed since the last time it was drawn, from its nodes alone: not
// at all, only by slow motion (every node's corners moved by at most a small step a frame), or
// otherwise (a node came, went, faded, changed its picture, colour or visibility, or moved fast).
// A window draws a scene in slow motion, such as a title's gentle swing, at a lower rate.
#include <string>
#include <unordered_map>

#include "engine/core/Geometry.h"

namespace engine {

class Node;

class MotionWatch {
public:
    enum class Change { None, Slow, Other };
    // The most a node's corner may move in one 60 Hz frame, in design points, for the motion to count
    // as slow: the main menu's title (720 x 300, swinging 20 degrees a second) moves its corners up to
    // 2.3 points a frame. Measured in points, not window pixels, a big window's idle menu is drawn at
    // the reduced rate too, where each drawn step is larger in pixels but the same share of the title.
    static constexpr float kSlowPointsPerFrame = 2.5f;

    // Compares the scene with what it was at the last drawn(), `frames` frames ago.
    Change since(const Node& scene, int frames) const;
    // Remembers the scene as it is now drawn.
    void drawn(const Node& scene);

private:
    struct Seen {
        Vec2 corners[4];
        int opacity;
        bool visible;
        Color3 color;
        std::string picture;
    };
    static Seen look(const Node& node);
    std::unordered_map<const Node*, Seen> seen_;
};

}  // namespace engine
