#include "engine/render/TextureStore.h"

#include "engine/core/Log.h"
#include "engine/render/PictureWriter.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

// A magenta and white checkerboard with a dark rim: plainly "picture missing", yet the size of a
// small sprite so layouts built on it still work.
Image placeholderImage() {
    const int w = int(Sprite::kPlaceholderSize.w), h = int(Sprite::kPlaceholderSize.h);
    Image img{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = rim ? 40 : 255;
            p[1] = rim ? 40 : (light ? 255 : 0);
            p[2] = rim ? 40 : 255;
            p[3] = 255;
        }
    }
    return img;
}

}  // namespace

std::shared_ptr<Texture> TextureStore::get(const std::string& path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    std::shared_ptr<Texture> tex;
    // A picture still being written is read when it is whole (the new one, not the old); one the
    // writer has just written or read ahead is taken from it as it is.
    const bool absolute = !path.empty() && path.front() == '/';
    if (writer_ && absolute) {
        if (auto img = writer_->takeRead(path); img && files_.resolve(path)) {
            auto reload = [file = path] { return loadImageFile(file); };
            tex = std::make_shared<Texture>(std::move(*img), path, std::move(reload));
            cache_.emplace(path, tex);
            return tex;
        }
    } else if (writer_) {
        writer_->waitFor(files_.writablePath() + path);
    }
    if (auto abs = files_.resolve(path)) {
        if (auto img = loadImageFile(*abs)) {
            // Read again from the same file when the renderer's copy is lost.
            auto reload = [file = *abs] { return loadImageFile(file); };
            tex = std::make_shared<Texture>(std::move(*img), path, std::move(reload));
        }
    }
    if (!tex) {
        logWarn("cannot load picture '%s', showing a placeholder", path.c_str());
        tex = placeholder();
    }
    cache_.emplace(path, tex);
    return tex;
}

void TextureStore::evict(const std::string& path) { cache_.erase(path); }

void TextureStore::readAhead(const std::string& path) {
    if (!writer_ || path.empty() || path.front() != '/' || cache_.count(path) || !files_.resolve(path)) return;
    writer_->readAhead(path);
}

void TextureStore::clear() { cache_.clear(); }

int TextureStore::releaseUnused() {
    int released = 0;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

void TextureStore::dropGpuCopies() { Texture::dropAllGpuCopies(); }

std::shared_ptr<Texture> TextureStore::placeholder() {
    if (!placeholder_) {
        placeholder_ = std::make_shared<Texture>(placeholderImage(), "<placeholder>");
        placeholder_->markPlaceholder();
    }
    return placeholder_;
}

}  // namespace engine
