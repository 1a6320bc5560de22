#pragma once
// The pieces of a dress-up level's layout header: a picture and where it sits. A level's scene builds
// from its header, and the layout export (tools/layout) hands the same places to the picture
// generator, which draws the clothes and the faces to where the scene puts the body.
#include "levels/dressup/Wardrobe.h"

namespace dressup {

struct Placed {
    const char* picture;
    // Its centre: world points for the body, points from the body picture's bottom-left corner for
    // the parts placed inside the body (faces, closing eyes).
    engine::Vec2 pos;
};

}  // namespace dressup
