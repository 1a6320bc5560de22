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
    // The most a node's corner may move in one 60 Hz frame, in the window's pixels, for the motion to
    // count as slow: drawn every fourth frame it then steps at most 6 pixels.
    static constexpr float kSlowPixelsPerFrame = 1.5f;

    // Compares the scene with what it was at the last drawn(), `frames` frames ago; pixelsPerPoint is
    // the window's scale.
    Change since(const Node& scene, int frames, float pixelsPerPoint) const;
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
