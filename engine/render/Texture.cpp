#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <unordered_set>

namespace engine {
namespace {

// Every live texture, so a lost context can drop all renderer copies at once.
std::unordered_set<Texture*>& liveTextures() {
    static std::unordered_set<Texture*> live;
    return live;
}

}  // namespace

namespace {

// Takes the surface over; RGBA, top row first.
std::optional<Image> imageOf(SDL_Surface* loaded) {
    if (!loaded) return std::nullopt;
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

std::optional<Image> loadImageFile(const std::string& absolutePath) { return imageOf(IMG_Load(absolutePath.c_str())); }

std::optional<Image> loadImageBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    return imageOf(rw ? IMG_Load_RW(rw, 1) : nullptr);
}

Texture::Texture(Image img, std::string source) : image_(std::move(img)), source_(std::move(source)) {
    liveTextures().insert(this);
}

Texture::~Texture() {
    dropGpu();
    liveTextures().erase(this);
}

SDL_Texture* Texture::gpu(SDL_Renderer* r) {
    if (gpu_ && owner_ == r) return gpu_;
    dropGpu();
    if (!r || image_.width <= 0 || image_.height <= 0) return nullptr;
    gpu_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image_.width, image_.height);
    if (!gpu_) return nullptr;
    owner_ = r;
    SDL_UpdateTexture(gpu_, nullptr, image_.rgba.data(), image_.width * 4);
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    return gpu_;
}

void Texture::dropGpu() {
    if (gpu_) SDL_DestroyTexture(gpu_);
    gpu_ = nullptr;
    owner_ = nullptr;
}

void Texture::dropAllGpuCopies() {
    for (Texture* t : liveTextures()) t->dropGpu();
}

void Texture::dropGpuCopiesOn(SDL_Renderer* r) {
    for (Texture* t : liveTextures()) {
        if (t->owner_ == r) t->dropGpu();
    }
}

}  // namespace engine
