#pragma once
// A PNG writer made for game frames: every row takes the "up" filter, and the filtered bytes are
// coded as literals and runs (copies of the pixel just before: the flat and vertically smooth areas of
// a frame), under Huffman codes fitted to each stretch of the frame. It makes no search for other
// repeats, which is where general deflate spends its time (a single hashed guess at far copies brought
// the largest photo from 1.55x to 1.16x libpng's size but cost half the speed). It stands beside the
// engine's encoder in the level benchmark as a candidate.
#include <cstdint>
#include <vector>

#include "engine/render/Texture.h"

namespace benchgame {

std::vector<uint8_t> encodePNGRuns(const engine::Image& img);

}  // namespace benchgame
