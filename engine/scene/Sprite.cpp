/*
 * Draws one region of a texture, or a plain coloured rectangle when it has none. Whole pictures,
 * atlas frames and the placeholder pass through setTextureRegion(), which sets texture, source
 * region and node size together; draw() then chooses by whether texture_ is set. picture_ keeps
 * the requested name even while the placeholder shows.
 */
#include "engine/scene/Sprite.h"

#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/platform/Engine.h"
#include "engine/render/Atlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureStore.h"

namespace engine {
namespace {

// A missing frame is named once, not on every step of an animation that keeps asking for it.
void logMissingFrame(const std::string& name) {
    static std::unordered_set<std::string> logged;
    if (logged.insert(name).second) log("Sprite frame not found: %s", name.c_str());
}

Rect wholeOf(const Texture* tex) {
    return tex ? Rect{0, 0, float(tex->width()), float(tex->height())} : Rect{};
}

}  // namespace

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }

Sprite::~Sprite() = default;

Sprite* Sprite::create(Engine& eng, const std::string& path) { return create(eng, path, ShownScale{}); }

Sprite* Sprite::create(Engine& eng, const std::string& path, ShownScale scale) {
    auto* s = make<Sprite>(eng);
    s->picture_ = path;
    // The store logs a missing or unreadable file once and hands out its placeholder.
    std::shared_ptr<Texture> tex = eng.textures.get(path, scale);
    if (!tex || tex->isPlaceholder()) {
        auto ph = tex ? tex : eng.textures.placeholder();
        const Rect region = wholeOf(ph.get());
        s->setTextureRegion(std::move(ph), region, false, kPlaceholderSize);
        return s;
    }
    // Measured before the call: tex is moved from there, and the order in which arguments are
    // evaluated is not fixed.
    const Rect region = wholeOf(tex.get());
    s->setTextureRegion(std::move(tex), region, false, {region.w, region.h});
    return s;
}

Sprite* Sprite::createWithFrame(Engine& eng, const std::string& frameName) {
    auto* s = make<Sprite>(eng);
    s->setFrame(frameName);
    return s;
}

Sprite* Sprite::createRect(Engine& eng, Size size) {
    auto* s = make<Sprite>(eng);
    s->setContentSize(size);
    return s;
}

void Sprite::setFrame(const std::string& frameName) {
    picture_ = frameName;
    std::optional<SpriteFrame> frame;
    if (engine_) frame = engine_->atlases.frame(frameName);
    // A frame without a texture counts as missing too, or draw() would show it as a plain
    // rectangle.
    if (!frame || !frame->texture) {
        logMissingFrame(frameName);
        // Without an engine ph stays null, the region is empty and draw() falls back to a 64 x 64
        // rectangle.
        auto ph = engine_ ? engine_->textures.placeholder() : nullptr;
        const Rect region = wholeOf(ph.get());
        setTextureRegion(std::move(ph), region, false, kPlaceholderSize);
        return;
    }
    setTextureRegion(frame->texture, frame->rect, frame->rotated, frame->size);
}

void Sprite::setTextureRegion(std::shared_ptr<Texture> tex, Rect region, bool rotated, Size size) {
    texture_ = std::move(tex);
    region_ = region;
    regionRotated_ = rotated;
    // The node takes the picture's size, so a frame of another size also changes the bounding box
    // and the anchor's offset in points.
    setContentSize(size);
}

void Sprite::draw(Renderer& r, const Affine& world, int opacity) {
    if (texture_) r.drawTexture(*texture_, region_, regionRotated_, size_, world, color_, opacity);
    else r.drawRect(size_, world, color_, opacity);
}

}  // namespace engine
