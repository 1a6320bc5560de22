#include "engine/render/Atlas.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/PlistReader.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

// No sheet is larger than this; bigger numbers mean a broken file.
constexpr float kMaxCoordinate = 65536;

bool sane(const Rect& r) {
    return std::fabs(r.x) <= kMaxCoordinate && std::fabs(r.y) <= kMaxCoordinate && r.w >= 0 && r.h >= 0 &&
           r.w <= kMaxCoordinate && r.h <= kMaxCoordinate;
}

// Reads "{{x,y},{w,h}}" into exactly four numbers; anything else is rejected.
std::optional<Rect> parseRectString(const std::string& s) {
    float v[4];
    int n = 0;
    const char* p = s.c_str();
    while (*p) {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const float f = std::strtof(p, &end);
        if (end == p || n == 4 || !std::isfinite(f)) return std::nullopt;
        v[n++] = f;
        p = end;
    }
    if (n != 4) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

// A frame's rectangle: "frame" / "textureRect" strings, or separate x, y, width, height numbers.
std::optional<Rect> frameRect(pugi::xml_node frame) {
    for (const char* key : {"frame", "textureRect"}) {
        if (auto s = plist::string(plist::valueOf(frame, key))) return parseRectString(*s);
    }
    auto x = plist::number(plist::valueOf(frame, "x")), y = plist::number(plist::valueOf(frame, "y"));
    auto w = plist::number(plist::valueOf(frame, "width")), h = plist::number(plist::valueOf(frame, "height"));
    if (!x || !y || !w || !h) return std::nullopt;
    return Rect{float(*x), float(*y), float(*w), float(*h)};
}

// The pixels of a frame that lies turned a quarter clockwise in its sheet, turned back upright. Sprites
// then draw it like any other picture (SDL's software renderer cannot map a turned quad). Empty when
// the frame does not lie inside the sheet.
std::optional<Image> uprightFrame(const Image& sheet, Rect r) {
    const int w = int(std::lround(r.w)), h = int(std::lround(r.h));
    const int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
    if (x0 < 0 || y0 < 0 || x0 + h > sheet.width || y0 + w > sheet.height) return std::nullopt;
    Image out{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    for (int sy = 0; sy < h; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            const int col = x0 + (h - 1 - sy), row = y0 + sx;  // the frame's top runs down the sheet's right
            const uint8_t* src = &sheet.rgba[(std::size_t(row) * std::size_t(sheet.width) + std::size_t(col)) * 4];
            std::copy(src, src + 4, &out.rgba[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4]);
        }
    }
    return out;
}

// The upright copies of one atlas's turned frames: one per frame rectangle, however many frames name
// it, and no more pixels in all than a picture may have (a description of thousands of turned frames
// would otherwise cost gigabytes).
class UprightCopies {
public:
    // A frame's picture: a region of its sheet, or the upright copy of its rectangle when it lies
    // turned. Empty when the sheet did not load, the frame lies outside it or the pixels ran out.
    std::optional<SpriteFrame> frameIn(const std::shared_ptr<Texture>& sheet, const AtlasFrameDef& f) {
        const Size size{f.rect.w, f.rect.h};
        ranOut_ = false;
        if (sheet->isPlaceholder()) return std::nullopt;
        if (!f.rotated) {
            // An upright frame is drawn straight from the sheet: one reaching past it would show
            // whatever the renderer makes of pixels that are not there.
            const bool inside = f.rect.x >= 0 && f.rect.y >= 0 && f.rect.w > 0 && f.rect.h > 0 &&
                                f.rect.x + f.rect.w <= float(sheet->width()) && f.rect.y + f.rect.h <= float(sheet->height());
            if (!inside) return std::nullopt;
            return SpriteFrame{sheet, f.rect, false, size};
        }
        const Key key{f.rect.x, f.rect.y, f.rect.w, f.rect.h};
        auto it = copies_.find(key);
        if (it == copies_.end()) {
            const int64_t pixels = int64_t(std::lround(f.rect.w)) * int64_t(std::lround(f.rect.h));
            if (pixels > pixelsLeft_) {
                ranOut_ = everRanOut_ = true;
                return std::nullopt;
            }
            auto upright = uprightFrame(sheet->image(), f.rect);
            if (!upright) return std::nullopt;
            pixelsLeft_ -= pixels;
            it = copies_.emplace(key, std::make_shared<Texture>(std::move(*upright), sheet->source() + "#" + f.name)).first;
        }
        return SpriteFrame{it->second, Rect{0, 0, size.w, size.h}, false, size};
    }
    // Whether the last frame, or any frame, went without its copy because the pixels ran out.
    bool ranOut() const { return ranOut_; }
    bool everRanOut() const { return everRanOut_; }

private:
    using Key = std::tuple<float, float, float, float>;
    std::map<Key, std::shared_ptr<Texture>> copies_;
    int64_t pixelsLeft_ = kMaxAtlasUprightPixels;
    bool ranOut_ = false, everRanOut_ = false;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::optional<AtlasDef> parseAtlas(const std::string& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
    const pugi::xml_node root = plist::rootDict(doc);
    const pugi::xml_node frames = plist::valueOf(root, "frames");
    if (std::string_view(frames.name()) != "dict") return std::nullopt;

    AtlasDef def;
    if (auto name = plist::string(plist::valueOf(plist::valueOf(root, "metadata"), "textureFileName"))) {
        def.textureFile = *name;
    }
    for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
        if (def.frames.size() == kMaxAtlasFrames) return std::nullopt;
        const pugi::xml_node frame = key.next_sibling();
        if (std::string_view(frame.name()) != "dict") return std::nullopt;
        auto rect = frameRect(frame);
        if (!rect || !sane(*rect)) return std::nullopt;
        bool rotated = false;
        for (const char* rkey : {"rotated", "textureRotated"}) {
            if (auto r = plist::boolean(plist::valueOf(frame, rkey))) rotated = *r;
        }
        def.frames.push_back({key.child_value(), *rect, rotated});
    }
    return def;
}

bool AtlasCache::addFramesFromFile(const std::string& plistPath) {
    if (loaded_.count(plistPath)) return true;
    const auto text = files_.readText(plistPath, plist::kMaxFileBytes);
    if (!text) {
        log("cannot load sprite frames '%s'", plistPath.c_str());
        return false;
    }
    auto def = parseAtlas(*text);
    if (!def) {
        log("corrupt sprite frames '%s' (or more than %zu frames), no frames loaded", plistPath.c_str(),
            kMaxAtlasFrames);
        return false;
    }
    // Without a texture name the sheet sits beside the description under the same name.
    std::string textureFile = def->textureFile;
    if (textureFile.empty()) {
        const auto base = plistPath.substr(folderOf(plistPath).size());
        textureFile = base.substr(0, base.rfind('.')) + ".png";
    }
    std::shared_ptr<Texture> tex = textures_.get(folderOf(plistPath) + textureFile);
    Loaded& loaded = loaded_[plistPath];
    loaded.generation = generation_;
    UprightCopies upright;
    for (const AtlasFrameDef& f : def->frames) {
        std::optional<SpriteFrame> frame = upright.frameIn(tex, f);
        if (!frame) {
            // The whole placeholder, instead of reading outside the sheet's pixels.
            if (!tex->isPlaceholder() && !upright.ranOut()) {
                log("sprite frame '%s' of '%s' lies outside its sheet", f.name.c_str(), plistPath.c_str());
            }
            auto ph = textures_.placeholder();
            const Size phSize{float(ph->width()), float(ph->height())};
            frame = SpriteFrame{ph, Rect{0, 0, phSize.w, phSize.h}, false, phSize};
        }
        frames_[f.name] = std::move(*frame);
        loaded.frameNames.push_back(f.name);
    }
    if (upright.everRanOut()) {
        log("sprite frames '%s' turn more than %lld pixels upright; the rest show a placeholder",
            plistPath.c_str(), (long long)kMaxAtlasUprightPixels);
    }
    return true;
}

bool AtlasCache::inUse(const Loaded& atlas, const std::unordered_map<const Texture*, long>& cachedRefs) const {
    for (const std::string& name : atlas.frameNames) {
        const auto it = frames_.find(name);
        if (it == frames_.end() || !it->second.texture) continue;
        const std::shared_ptr<Texture>& tex = it->second.texture;
        const long cached = cachedRefs.at(tex.get()) + (textures_.holds(tex) ? 1 : 0);
        if (tex.use_count() > cached) return true;
    }
    return false;
}

int AtlasCache::releaseUnused() {
    std::unordered_map<const Texture*, long> cachedRefs;
    for (const auto& [name, frame] : frames_) ++cachedRefs[frame.texture.get()];
    int released = 0;
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (it->second.generation == generation_ || inUse(it->second, cachedRefs)) {
            ++it;
            continue;
        }
        for (const std::string& name : it->second.frameNames) frames_.erase(name);
        it = loaded_.erase(it);
        ++released;
    }
    ++generation_;
    return released;
}

std::optional<SpriteFrame> AtlasCache::frame(const std::string& name) const {
    const auto it = frames_.find(name);
    if (it == frames_.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
