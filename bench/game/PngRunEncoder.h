#pragma once
// A PNG writer made for game frames: every row takes the "up" filter, and the filtered bytes are
// coded as literals, runs (copies of the pixel just before: the flat and vertically smooth areas of a
// frame) and far copies found by a single guess, under Huffman codes fitted to each stretch of the
// frame. It makes no wider search for repeats, which is where general deflate spends its time. It
// stands beside the engine's encoder in the level benchmark as a candidate.
#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace benchgame {

std::vector<uint8_t> encodePNGRuns(const engine::Image& img);

}  // namespace benchgame
