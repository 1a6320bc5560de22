#include "engine/render/TextureStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/AreaFilter.h"
#include "engine/render/PhotoWriter.h"
#include "engine/render/PngDecode.h"
#include "engine/render/PictureReader.h"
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

// The key of a picture made for a scale: its path, a character no path holds, then the scale.
std::string shownKey(const std::string& path, ShownScale scale) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%.9gx%.9g", double(scale.x), double(scale.y));
    return path + '\0' + suffix;
}

bool isShownKeyOf(const std::string& key, const std::string& path) {
    return key.size() > path.size() && key[path.size()] == '\0' && key.compare(0, path.size(), path) == 0;
}

// Reads a shown picture's file again at the size it is shown at (after a lost context).
Texture::Reloader shownReloader(std::string file, ShownScale scale) {
    return [file = std::move(file), scale]() -> std::optional<Image> {
        auto img = loadImageFile(file);
        if (!img) return std::nullopt;
        return shrinkImage(*img, shownPixels(img->width, scale.x), shownPixels(img->height, scale.y));
    };
}

// The pixels a picture file holds once decoded, as its header says; 0 when it does not say.
std::size_t pixelBytesOf(const std::string& file) {
    uint8_t head[kPngHeaderBytes];
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    const std::optional<PngSize> size = pngSize(head, sizeof head);
    return size ? std::size_t(size->width) * std::size_t(size->height) * 4 : 0;
}

}  // namespace

std::optional<TextureStore::Loaded> TextureStore::load(const std::string& path) {
    // A picture still being written is read when it is whole (the new one, not the old); one the
    // writer has just written or read ahead is taken from it as it is.
    const bool absolute = !path.empty() && path.front() == '/';
    if (writer_ && absolute) {
        if (auto img = writer_->takeRead(path); img && files_.resolve(path)) return Loaded{std::move(*img), path};
    } else if (writer_) {
        writer_->waitFor(files_.writablePath() + path);
    }
    if (auto abs = files_.resolve(path)) {
        if (auto img = loadImageFile(*abs)) return Loaded{std::move(*img), *abs};
    }
    return std::nullopt;
}

std::size_t TextureStore::heldBytes() const {
    std::unordered_set<const Texture*> counted;
    std::size_t bytes = 0;
    for (const auto& [key, tex] : cache_) {
        if (tex && !tex->isPlaceholder() && counted.insert(tex.get()).second)
            bytes += std::size_t(tex->pixelWidth()) * std::size_t(tex->pixelHeight()) * 4;
    }
    return bytes;
}

std::shared_ptr<Texture> TextureStore::keep(const std::string& key, const std::string& path,
                                            std::shared_ptr<Texture> tex) {
    if (tex && !tex->isPlaceholder()) {
        const std::size_t bytes = std::size_t(tex->pixelWidth()) * std::size_t(tex->pixelHeight()) * 4;
        if (const std::size_t held = heldBytes(); held + bytes > kMostHeldBytes) {
            log("picture '%s' would make the pictures held %zu MiB, more than the %zu MiB a scene may hold",
                path.c_str(), (held + bytes) >> 20, kMostHeldBytes >> 20);
            tex = nullptr;
        }
    }
    if (!tex) {
        logWarn("cannot load picture '%s', showing a placeholder", path.c_str());
        tex = placeholder();
    }
    cache_.emplace(key, tex);
    return tex;
}

std::shared_ptr<Texture> TextureStore::get(const std::string& path) {
    if (asked_) asked_->push_back(path);
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    // Read again from the same file when the renderer's copy is lost.
    const auto reloader = [](std::string file) -> Texture::Reloader {
        return [file = std::move(file)] { return loadImageFile(file); };
    };
    std::shared_ptr<Texture> tex;
    // A picture read ahead is taken as the worker decoded it (by the reader the store uses for such
    // files) and made it ready for drawing; one it could not read is read here, with the usual log line.
    if (auto abs = reader_ ? files_.resolve(path) : std::nullopt) {
        if (auto ready = reader_->take(*abs, ShownScale{}))
            tex = std::make_shared<Texture>(std::move(*ready), path, reloader(*abs));
    }
    if (!tex) {
        if (auto loaded = load(path))
            tex = std::make_shared<Texture>(std::move(loaded->pixels), path, reloader(loaded->file));
    }
    return keep(path, path, std::move(tex));
}

std::shared_ptr<Texture> TextureStore::get(const std::string& path, ShownScale scale) {
    if (scale == ShownScale{}) return get(path);
    const std::string key = shownKey(path, scale);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    std::shared_ptr<Texture> tex;
    const bool absolute = !path.empty() && path.front() == '/';
    if (reader_ && absolute) {
        if (auto ready = reader_->take(path, scale); ready && files_.resolve(path))
            tex = std::make_shared<Texture>(std::move(*ready), path, shownReloader(path, scale));
    }
    if (!tex) {
        if (auto loaded = load(path))
            tex = std::make_shared<Texture>(prepareShown(loaded->pixels, scale), path, shownReloader(loaded->file, scale));
    }
    return keep(key, path, std::move(tex));
}

void TextureStore::evict(const std::string& path) {
    std::erase_if(cache_, [&](const auto& entry) { return entry.first == path || isShownKeyOf(entry.first, path); });
    if (reader_) {
        if (const auto abs = files_.resolve(path)) reader_->forget(*abs);
    }
}

void TextureStore::readAhead(const std::string& path, std::size_t pixelBytes) {
    if (!reader_ || path.empty()) return;
    heldAhead_.insert(path);
    if (cache_.count(path)) return;
    const auto abs = files_.resolve(path);
    if (!abs || !Files::exists(*abs)) return;
    waitAhead(Ahead{path, *abs, ShownScale{}, 0, pixelBytes > 0 ? pixelBytes : pixelBytesOf(*abs)});
}

void TextureStore::readAhead(const std::string& path, ShownScale scale) {
    if (scale == ShownScale{}) return readAhead(path);
    if (!reader_ || path.empty() || path.front() != '/') return;
    const std::string key = shownKey(path, scale);
    heldAhead_.insert(key);
    if (cache_.count(key) || !files_.resolve(path)) return;
    waitAhead(Ahead{path, path, scale});
}

void TextureStore::waitAhead(Ahead ahead) {
    for (Ahead& a : ahead_) {
        if (a.path == ahead.path && a.scale == ahead.scale) {
            a.switches = 0;
            // Asked for again: the reader keeps what it read as long as a new read would be.
            if (a.reading) reader_->readAhead(a.file, a.scale);
            return;
        }
    }
    ahead_.push_back(std::move(ahead));
    readWithinBudget();
}

void TextureStore::readWithinBudget() {
    bool full = false;  // a picture of known size waits: those after it wait too, in order
    for (auto it = ahead_.begin(); it != ahead_.end();) {
        Ahead& a = *it;
        if (a.reading) {
            ++it;
            continue;
        }
        // A scene that asked for it before the worker was asked read it itself: nothing to read.
        if (cache_.count(a.scale == ShownScale{} ? a.path : shownKey(a.path, a.scale))) {
            it = ahead_.erase(it);
            continue;
        }
        // One of no known size never waits: the wall's photos, small once shrunk, which the reader keeps
        // from one wall to the next (and a store that read one itself would keep nothing).
        if (a.bytes > 0 && (full || (readingBytes_ > 0 && readingBytes_ + a.bytes > kAheadBytes))) {
            full = true;
            ++it;
            continue;
        }
        reader_->readAhead(a.file, a.scale);
        a.reading = true;
        readingBytes_ += a.bytes;
        ++it;
    }
}

void TextureStore::dropAhead(std::vector<Ahead>::iterator it) {
    if (it->reading) readingBytes_ -= it->bytes;
    ahead_.erase(it);
}

int TextureStore::uploadReadAhead(SDL_Renderer* r, std::size_t bytes) {
    int made = 0;
    std::size_t uploaded = 0;
    while (!ahead_.empty() && (made == 0 || uploaded < bytes)) {
        // In the order they were asked for: the worker reads them in that order too, and the first
        // waiting is always asked of it.
        const Ahead next = ahead_.front();
        const PictureReader::State state = reader_->state(next.file, next.scale);
        if (state == PictureReader::State::Pending) break;
        dropAhead(ahead_.begin());
        readWithinBudget();
        if (state == PictureReader::State::None) continue;
        const bool whole = next.scale == ShownScale{};
        if (whole ? cache_.count(next.path) : cache_.count(shownKey(next.path, next.scale))) continue;
        std::vector<std::string>* const asked = std::exchange(asked_, nullptr);  // not asked for by a scene
        const std::shared_ptr<Texture> tex = whole ? get(next.path) : get(next.path, next.scale);
        asked_ = asked;
        tex->gpu(r);
        ++made;
        uploaded += std::size_t(std::max(tex->pixelWidth(), 0)) * std::size_t(std::max(tex->pixelHeight(), 0)) * 4;
    }
    return made;
}

void TextureStore::clear() {
    leaving_.clear();
    ahead_.clear();
    readingBytes_ = 0;
    heldAhead_.clear();
    cache_.clear();
    for (auto& [path, idle] : kept_) idle = 0;
}

std::vector<std::string> TextureStore::unusedKeys() {
    std::vector<std::string> unused;
    for (const auto& [key, tex] : cache_) {
        const auto kept = kept_.find(key);
        if (heldAhead_.count(key)) continue;  // for the scene after this one
        if (tex.use_count() > 1) {
            if (kept != kept_.end()) kept->second = 0;
        } else if (kept == kept_.end() || ++kept->second > kKeptSwitches) {
            if (kept != kept_.end()) kept->second = 0;
            unused.push_back(key);
        }
    }
    heldAhead_.clear();
    return unused;
}

int TextureStore::releaseUnused() {
    const std::vector<std::string> unused = unusedKeys();
    for (const std::string& key : unused) cache_.erase(key);
    return int(unused.size());
}

void TextureStore::releaseUnusedSoon() {
    releaseSome(SIZE_MAX);
    leaving_ = unusedKeys();
    dropStaleAhead();
}

void TextureStore::dropStaleAhead() {
    for (auto it = ahead_.begin(); it != ahead_.end();) {
        if (++it->switches < 2) {
            ++it;
            continue;
        }
        // A whole picture nobody took: its pixels go from the reader too (a read still waiting finds
        // nothing to keep). Shrunk ones the reader keeps for later walls itself.
        if (reader_ && it->reading && it->scale == ShownScale{}) reader_->forget(it->file);
        if (it->reading) readingBytes_ -= it->bytes;
        it = ahead_.erase(it);
    }
    readWithinBudget();
}

int TextureStore::releaseSome(std::size_t bytes) {
    int released = 0;
    std::size_t freed = 0;
    while (!leaving_.empty() && (released == 0 || freed < bytes)) {
        const auto it = cache_.find(leaving_.back());
        leaving_.pop_back();
        if (it == cache_.end() || it->second.use_count() > 1) continue;  // gone already, or shown again
        // By its pixels: a picture shown shrunk holds fewer than its size says.
        freed += std::size_t(std::max(it->second->pixelWidth(), 0)) * std::size_t(std::max(it->second->pixelHeight(), 0)) * 4;
        cache_.erase(it);
        ++released;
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
