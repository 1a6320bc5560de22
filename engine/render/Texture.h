#pragma once
// A picture: a lazily made GPU copy for the renderer, and CPU pixels (RGBA, top row first, or already
// in the draw format) until that copy exists. A texture that knows how to read its pixels again lets
// them go once the renderer has its copy; a lost context then reads them afresh. A picture shown much
// smaller than its size may hold a shrunk copy of its pixels: nodes still see the picture's own size.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

// The pixel format of draw targets and renderer copies: SDL's software renderer has fast blitters for
// ARGB8888 (none for the RGBA byte order of Image), and GL renderers take it as they are.
inline constexpr uint32_t kDrawFormat = 0x16362004u;  // SDL_PIXELFORMAT_ARGB8888

// True for SDL's software renderer (its textures are plain surfaces in memory).
bool isSoftwareRenderer(SDL_Renderer* r);
// The pixel size of what the renderer draws into now: its target texture, else its output.
bool renderTargetSize(SDL_Renderer* r, int& w, int& h);

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first, straight (not premultiplied) alpha
};

// Pixels ready for the renderer: in the draw format, with the opaque scan done, so a worker thread can
// do every per-pixel step before the main thread makes the texture.
struct DrawImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // kDrawFormat, width * height * 4, top row first
    bool opaque = false;          // every alpha 255
};
DrawImage toDrawImage(const Image& img);
// The same, turned in place: no second copy of the pixels is made.
DrawImage toDrawImage(Image&& img);
Image toImage(const DrawImage& img);

// How much smaller than its own size a picture is shown, on each axis (1: its own size).
struct ShownScale {
    float x = 1, y = 1;
    bool operator==(const ShownScale&) const = default;
    auto operator<=>(const ShownScale&) const = default;
};
// A picture of w x h pixels drawn at that scale: the pixel size of its shrunk copy (rounded, at least
// one pixel, never larger than the picture).
int shownPixels(int size, float scale);

// A picture made ready to be shown at a scale: its own size, and its pixels area-filtered down to the
// size they are shown at, in the draw format.
struct ShownPicture {
    int width = 0, height = 0;
    DrawImage pixels;
};
ShownPicture prepareShown(const Image& picture, ShownScale scale);
// The same from a picture no longer needed: shown whole, its own pixels become the draw format's.
ShownPicture prepareShown(Image&& picture, ShownScale scale);

// Decodes a PNG/JPEG/... file; empty on failure (the caller logs). Pictures over 8192 pixels a side or
// 4096 x 4096 pixels in all are refused with a log line (a PNG before it is decoded).
std::optional<Image> loadImageFile(const std::string& absolutePath);
// Always through SDL_image (loadImageFile reads common PNGs with a faster reader of its own); for
// checking the two against each other.
std::optional<Image> loadImageFileWithSdlImage(const std::string& absolutePath);
// The same for a picture file's bytes in memory.
std::optional<Image> loadImageBytes(const std::vector<uint8_t>& bytes);

class Texture {
public:
    // Reads the picture's pixels again (from its file, say); nullopt when that fails.
    using Reloader = std::function<std::optional<Image>()>;

    explicit Texture(Image img, std::string source = {}, Reloader reload = {});
    // A picture shown from pixels made ready elsewhere, maybe smaller than the picture; the reloader
    // then gives pixels of that smaller size.
    Texture(ShownPicture picture, std::string source, Reloader reload);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The picture's size: what sprites and texture regions measure in.
    int width() const { return width_; }
    int height() const { return height_; }
    // The size of its pixels (smaller than the picture's when it holds a shrunk copy).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // The CPU pixels (pixelWidth x pixelHeight), read again when they were let go (empty when that
    // fails, with a log line).
    const Image& image();
    // True while the CPU pixels are held.
    bool holdsPixels() const { return !image_.rgba.empty() || !ready_.pixels.empty(); }
    const std::string& source() const { return source_; }
    bool isPlaceholder() const { return placeholder_; }
    // Every pixel fully opaque (found when the pixels were loaded): drawn untinted at full opacity it
    // is a plain copy, no blending needed.
    bool isOpaque() const { return opaque_; }
    void markPlaceholder() { placeholder_ = true; }

    // The renderer's copy, made on first use (scaled as SDL_HINT_RENDER_SCALE_QUALITY says when it is
    // made); dropped when the graphics context is lost.
    SDL_Texture* gpu(SDL_Renderer* r);
    void dropGpu();
    // Drops the renderer copies of every live texture (also those no store holds any more). Call it
    // before the SDL renderer is destroyed or its context is lost; copies are made again on next draw.
    static void dropAllGpuCopies();
    // The same for the copies made on one SDL renderer.
    static void dropGpuCopiesOn(SDL_Renderer* r);

private:
    bool reloadPixels();

    Image image_;
    DrawImage ready_;  // pixels already in the draw format (instead of image_)
    int width_ = 0, height_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    std::string source_;
    Reloader reload_;
    SDL_Texture* gpu_ = nullptr;
    SDL_Renderer* owner_ = nullptr;
    SDL_Renderer* failedOn_ = nullptr;  // the renderer refused a copy: not asked again every frame
    bool placeholder_ = false;
    bool opaque_ = false;
};

}  // namespace engine
