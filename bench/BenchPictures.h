#pragma once
// Pictures that look like the game's: flat colours, soft gradients, outlined shapes and small labels.
#include <cstdint>

#include "engine/render/Texture.h"

namespace bench {

// A full frame as the level photo capture sees it.
engine::Image frameLikePicture(int w, int h, uint64_t seed = 1);
// A sprite-sized picture: a filled rounded shape with a rim on a transparent ground.
engine::Image spriteLikePicture(int w, int h, uint8_t r, uint8_t g, uint8_t b);

}  // namespace bench
