#pragma once
// What a picture file claims before any decoder sees it: its kind and size from its header, and for a
// PNG whether its image data inflates to no more than that size asks for. A decoder then never spends
// time or memory on a size the loader would refuse afterwards.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

// The kinds the loader decodes; every other kind is refused.
enum class PictureKind { Png, Jpeg, Bmp, Tiff };

struct PictureHeader {
    PictureKind kind;
    int64_t width = 0, height = 0;
    int64_t scans = 0;  // a JPEG's scans (each one a pass of the decoder over the whole picture)
};

// Empty when the bytes are none of the kinds above or their header is cut short or damaged. The size
// is the one the decoder will find (it reads the markers or the directory the same way), so a limit
// checked on it holds for the decoded picture.
std::optional<PictureHeader> readPictureHeader(const uint8_t* data, std::size_t size);

// Whether a PNG's image data inflates to exactly the bytes its header's size, depth, colour type and
// interlacing need. The work is bounded by that size, however much the data would inflate to.
bool pngDataMatchesHeader(const uint8_t* data, std::size_t size);

// "PNG", "JPG", "BMP", "TIF": the type name SDL_image takes.
const char* sdlImageType(PictureKind kind);

}  // namespace engine
