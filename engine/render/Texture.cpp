#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/render/AreaFilter.h"
#include "engine/render/PictureHeader.h"
#include "engine/render/PngDecode.h"
#include "engine/storage/Files.h"

namespace engine {

static_assert(kDrawFormat == SDL_PIXELFORMAT_ARGB8888);

namespace {

// Every live texture, so a lost context can drop all renderer copies at once.
std::unordered_set<Texture*>& liveTextures() {
    static std::unordered_set<Texture*> live;
    return live;
}

}  // namespace

namespace {

// Larger pictures are refused: the game's largest are its 960 x 1280 photos, and a damaged header
// could otherwise have a small file ask for gigabytes of pixels.
constexpr int64_t kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;
// Each scan of a JPEG is a pass of the decoder over the whole picture; encoders write about ten for a
// progressive one.
constexpr int64_t kMaxJpegScans = 100;

bool withinLimits(int64_t w, int64_t h, const std::string& name) {
    if (w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels) return true;
    log("picture '%s' is %lld x %lld pixels, more than a picture may have", name.c_str(), (long long)w,
        (long long)h);
    return false;
}

// Takes the surface over; RGBA, top row first.
std::optional<Image> imageOf(SDL_Surface* loaded, const std::string& name) {
    if (!loaded) return std::nullopt;
    if (!withinLimits(loaded->w, loaded->h, name)) {  // a header that did not tell its true size
        SDL_FreeSurface(loaded);
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Image img;
    img.width = rgba->w;
    img.height = rgba->h;
    const std::size_t stride = std::size_t(rgba->w) * 4;
    img.rgba.resize(stride * std::size_t(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(img.rgba.data() + stride * std::size_t(y),
                    static_cast<const uint8_t*>(rgba->pixels) + std::size_t(rgba->pitch) * std::size_t(y), stride);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

}  // namespace

namespace {

// The picture's kind and size from its header, or nullopt when it is of a kind the loader does not
// decode (PNG, JPEG, BMP and TIFF only), damaged, or larger than the limits (with a log line): no
// decoder has run yet.
std::optional<PictureKind> checkedKind(const uint8_t* data, std::size_t size, const std::string& name) {
    // Damaged or of another kind: the caller's "cannot load" line says enough.
    const auto header = readPictureHeader(data, size);
    if (!header) return std::nullopt;
    if (!withinLimits(header->width, header->height, name)) return std::nullopt;
    if (header->scans > kMaxJpegScans) {
        log("picture '%s' has %lld scans, more than the %lld a picture may have", name.c_str(),
            (long long)header->scans, (long long)kMaxJpegScans);
        return std::nullopt;
    }
    return header->kind;
}

// Decodes a picture held in memory; name is for the log. The common 8-bit RGB(A) PNG goes through the
// fast reader, other PNGs through libpng (which reads every PNG variant as viewers show it); anything
// else, or anything both refuse, through SDL_image, told the kind the header showed. A PNG goes past
// the fast reader only once its data is known to inflate to no more than its size needs. Without the
// fast reader (the plain SDL_image path that tests and benchmarks compare against) that inflation
// check is left out too.
std::optional<Image> decode(const uint8_t* data, std::size_t size, const std::string& name, bool fastReader = true) {
    const auto kind = checkedKind(data, size, name);
    if (!kind) return std::nullopt;
    if (*kind == PictureKind::Png && fastReader) {
        if (auto img = decodePNG(data, size)) return img;
        if (!pngDataMatchesHeader(data, size)) {
            log("picture '%s' holds more or less image data than its size needs", name.c_str());
            return std::nullopt;
        }
        if (auto img = decodePNGAnyKind(data, size)) return img;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    if (!rw) return std::nullopt;
    return imageOf(IMG_LoadTyped_RW(rw, 1, sdlImageType(*kind)), name);
}

// The whole regular file, or nullopt when it cannot be read or is larger than any picture we take.
std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::string why;
    const auto text = Files::readFile(path, std::size_t(kMaxPicturePixels * 8), &why);
    if (!text) {
        if (Files::existsAsAnything(path)) log("cannot read picture '%s': %s", path.c_str(), why.c_str());
        return std::nullopt;
    }
    return std::vector<uint8_t>(text->begin(), text->end());
}

}  // namespace

std::optional<Image> loadImageFile(const std::string& absolutePath) {
    const auto bytes = readFile(absolutePath);
    if (!bytes) return std::nullopt;
    return decode(bytes->data(), bytes->size(), absolutePath);
}

std::optional<Image> loadImageFileWithSdlImage(const std::string& absolutePath) {
    const auto bytes = readFile(absolutePath);
    if (!bytes) return std::nullopt;
    return decode(bytes->data(), bytes->size(), absolutePath, false);
}

std::optional<Image> loadImageBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return std::nullopt;
    return decode(bytes.data(), bytes.size(), "embedded picture");
}

namespace {

bool allOpaque(const std::vector<uint8_t>& rgba) {
    if (rgba.empty()) return false;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

std::vector<uint8_t> inDrawFormat(const Image& img) {
    std::vector<uint8_t> out(img.rgba.size());
    if (out.empty()) return out;
    const int pitch = img.width * 4;
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), pitch, kDrawFormat, out.data(),
                      pitch);
    return out;
}

// Converts the pixels straight into a streaming texture's own memory (on the software renderer that
// is the texture's surface), without a draw-format copy of the whole picture on the way; false when
// the texture cannot be locked.
bool convertInto(SDL_Texture* texture, const Image& img) {
    int access = 0;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr) != 0 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return false;
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4, kDrawFormat,
                      pixels, pitch);
    SDL_UnlockTexture(texture);
    return true;
}

}  // namespace

bool isSoftwareRenderer(SDL_Renderer* r) {
    SDL_RendererInfo info;
    return r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool renderTargetSize(SDL_Renderer* r, int& w, int& h) {
    if (SDL_Texture* target = SDL_GetRenderTarget(r)) return SDL_QueryTexture(target, nullptr, nullptr, &w, &h) == 0;
    return SDL_GetRendererOutputSize(r, &w, &h) == 0;
}

DrawImage toDrawImage(const Image& img) {
    return DrawImage{img.width, img.height, inDrawFormat(img), allOpaque(img.rgba)};
}

DrawImage toDrawImage(Image&& img) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    // The draw format's words are B, G, R, A bytes here: only red and blue change places.
    static_assert(kDrawFormat == SDL_PIXELFORMAT_ARGB8888);
    const bool opaque = allOpaque(img.rgba);
    uint8_t* p = img.rgba.data();
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4) std::swap(p[i], p[i + 2]);
    return DrawImage{img.width, img.height, std::move(img.rgba), opaque};
#else
    return toDrawImage(static_cast<const Image&>(img));
#endif
}

Image toImage(const DrawImage& img) {
    Image out{img.width, img.height, std::vector<uint8_t>(img.pixels.size())};
    if (img.pixels.empty()) return out;
    const int pitch = img.width * 4;
    SDL_ConvertPixels(img.width, img.height, kDrawFormat, img.pixels.data(), pitch, SDL_PIXELFORMAT_RGBA32,
                      out.rgba.data(), pitch);
    return out;
}

int shownPixels(int size, float scale) {
    if (size <= 0) return 0;
    if (!(scale < 1.0f)) return size;  // also a NaN scale: nothing to shrink by
    return std::clamp(int(std::lround(double(size) * double(scale))), 1, size);
}

ShownPicture prepareShown(const Image& picture, ShownScale scale) {
    const int w = shownPixels(picture.width, scale.x), h = shownPixels(picture.height, scale.y);
    if (w == picture.width && h == picture.height) return ShownPicture{picture.width, picture.height, toDrawImage(picture)};
    return ShownPicture{picture.width, picture.height, toDrawImage(shrinkImage(picture, w, h))};
}

ShownPicture prepareShown(Image&& picture, ShownScale scale) {
    const int w = picture.width, h = picture.height;
    if (shownPixels(w, scale.x) != w || shownPixels(h, scale.y) != h) return prepareShown(picture, scale);
    return ShownPicture{w, h, toDrawImage(std::move(picture))};
}

Texture::Texture(Image img, std::string source, Reloader reload)
    : image_(std::move(img)), width_(image_.width), height_(image_.height), pixelWidth_(width_),
      pixelHeight_(height_), source_(std::move(source)), reload_(std::move(reload)) {
    opaque_ = allOpaque(image_.rgba);
    liveTextures().insert(this);
}

Texture::Texture(ShownPicture picture, std::string source, Reloader reload)
    : ready_(std::move(picture.pixels)), width_(picture.width), height_(picture.height),
      pixelWidth_(ready_.width), pixelHeight_(ready_.height), source_(std::move(source)),
      reload_(std::move(reload)) {
    opaque_ = ready_.opaque;
    liveTextures().insert(this);
}

Texture::~Texture() {
    dropGpu();
    liveTextures().erase(this);
}

SDL_Texture* Texture::gpu(SDL_Renderer* r) {
    if (gpu_ && owner_ == r) return gpu_;
    if (failedOn_ == r) return nullptr;
    dropGpu();
    if (!r || pixelWidth_ <= 0 || pixelHeight_ <= 0) return nullptr;
    if (!holdsPixels() && !reloadPixels()) {
        failedOn_ = r;
        return nullptr;
    }
    // On SDL's software renderer a streaming texture costs nothing more (its pixels are the surface
    // either way) and can be read back, which drawing a copy that overhangs the target needs.
    gpu_ = SDL_CreateTexture(r, kDrawFormat, isSoftwareRenderer(r) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                             pixelWidth_, pixelHeight_);
    if (!gpu_) {
        log("cannot draw picture '%s' (%dx%d): %s", source_.c_str(), pixelWidth_, pixelHeight_, SDL_GetError());
        failedOn_ = r;
        return nullptr;
    }
    owner_ = r;
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    const int pitch = pixelWidth_ * 4;
    if (!ready_.pixels.empty()) {
        SDL_UpdateTexture(gpu_, nullptr, ready_.pixels.data(), pitch);
    } else if (!convertInto(gpu_, image_)) {
        const std::vector<uint8_t> converted = inDrawFormat(image_);
        SDL_UpdateTexture(gpu_, nullptr, converted.data(), pitch);
    }
    // The renderer keeps its own copy; one that can be read again need not stay twice in memory.
    if (reload_) {
        std::vector<uint8_t>().swap(image_.rgba);
        std::vector<uint8_t>().swap(ready_.pixels);
    }
    return gpu_;
}

const Image& Texture::image() {
    if (image_.rgba.empty() && !ready_.pixels.empty()) image_ = toImage(ready_);
    if (!holdsPixels() && pixelWidth_ > 0 && pixelHeight_ > 0) reloadPixels();
    return image_;
}

bool Texture::reloadPixels() {
    std::optional<Image> img = reload_ ? reload_() : std::nullopt;
    if (!img || img->width != pixelWidth_ || img->height != pixelHeight_) {
        log("cannot read picture '%s' again; it is not drawn", source_.c_str());
        return false;
    }
    image_ = std::move(*img);
    return true;
}

void Texture::dropGpu() {
    if (gpu_) SDL_DestroyTexture(gpu_);
    gpu_ = nullptr;
    owner_ = nullptr;
    failedOn_ = nullptr;
}

void Texture::dropAllGpuCopies() {
    for (Texture* t : liveTextures()) t->dropGpu();
}

void Texture::dropGpuCopiesOn(SDL_Renderer* r) {
    for (Texture* t : liveTextures()) {
        if (t->owner_ == r || t->failedOn_ == r) t->dropGpu();
    }
}

}  // namespace engine
