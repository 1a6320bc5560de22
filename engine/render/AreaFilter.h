#pragma once
// Shrinks a picture with an area filter: each new pixel is the mean of the old pixels under it, each
// weighted by how much of it lies under the new one (and by its alpha, so the colour of see-through
// pixels does not bleed into their neighbours). A picture shown far smaller than its size looks
// smoother this way than with the renderer's nearest-pixel sampling, and takes far less memory.
#include "engine/render/Texture.h"

namespace engine {

// The picture at w x h pixels; a side that would not shrink keeps its size.
Image shrinkImage(const Image& img, int w, int h);

}  // namespace engine
