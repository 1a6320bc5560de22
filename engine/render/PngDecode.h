#pragma once
// The fast PNG reader of the picture loader, for the common 8-bit RGBA or RGB (with or without a
// transparent colour key), non-interlaced pictures:
// the chunks are walked by hand (every CRC checked), the image data inflated in one call by libdeflate
// and the five row filters undone in place. Anything it does not read, damaged or of another kind,
// gives nullopt and the loader falls back to SDL_image.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/render/Texture.h"

namespace engine {

std::optional<Image> decodePNG(const uint8_t* data, std::size_t size);

// The width and height in a PNG's header (its first kPngHeaderBytes bytes), without reading further;
// nullopt when the bytes do not start a PNG.
inline constexpr std::size_t kPngHeaderBytes = 24;
struct PngSize {
    int width = 0, height = 0;
};
std::optional<PngSize> pngSize(const uint8_t* data, std::size_t size);

// Every other kind of PNG (grey, grey + alpha, palette, 16-bit, interlaced, any of them with tRNS) through
// libpng, expanded to RGBA as an image viewer shows it. nullopt when the file is damaged, or when the
// build has no libpng (the loader then uses SDL_image, which misreads grey pictures with a colour key).
std::optional<Image> decodePNGAnyKind(const uint8_t* data, std::size_t size);

}  // namespace engine
