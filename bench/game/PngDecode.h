#pragma once
// A PNG reader for the pictures of our asset pack (8-bit RGBA or RGB, not interlaced): the chunks are
// walked by hand, the image data inflated in one call by libdeflate and the five row filters undone in
// place. It stands beside the engine's loader in the picture benchmark, to show what the cold texture
// cache costs with a faster reader; anything it does not read gives nullopt (a loader would then fall
// back to the general one).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/render/Texture.h"

namespace benchgame {

std::optional<engine::Image> decodePNG(const uint8_t* data, std::size_t size);

}  // namespace benchgame
