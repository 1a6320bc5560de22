#include "engine/render/Atlas.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/PlistReader.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/Files.h"

namespace engine {
namespace {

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
    if (n != 4 || v[2] < 0 || v[3] < 0) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

// A frame's rectangle: "frame" / "textureRect" strings, or separate x, y, width, height numbers.
std::optional<Rect> frameRect(pugi::xml_node frame) {
    for (const char* key : {"frame", "textureRect"}) {
        if (auto s = plist::string(plist::valueOf(frame, key))) return parseRectString(*s);
    }
    auto x = plist::number(plist::valueOf(frame, "x")), y = plist::number(plist::valueOf(frame, "y"));
    auto w = plist::number(plist::valueOf(frame, "width")), h = plist::number(plist::valueOf(frame, "height"));
    if (!x || !y || !w || !h || *w < 0 || *h < 0) return std::nullopt;
    return Rect{float(*x), float(*y), float(*w), float(*h)};
}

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
        const pugi::xml_node frame = key.next_sibling();
        if (std::string_view(frame.name()) != "dict") return std::nullopt;
        auto rect = frameRect(frame);
        if (!rect) return std::nullopt;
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
    const auto text = files_.readText(plistPath);
    if (!text) {
        log("cannot load sprite frames '%s'", plistPath.c_str());
        return false;
    }
    auto def = parseAtlas(*text);
    if (!def) {
        log("corrupt sprite frames '%s', no frames loaded", plistPath.c_str());
        return false;
    }
    // Without a texture name the sheet sits beside the description under the same name.
    std::string textureFile = def->textureFile;
    if (textureFile.empty()) {
        const auto base = plistPath.substr(folderOf(plistPath).size());
        textureFile = base.substr(0, base.rfind('.')) + ".png";
    }
    std::shared_ptr<Texture> tex = textures_.get(folderOf(plistPath) + textureFile);
    for (const AtlasFrameDef& f : def->frames) {
        SpriteFrame frame{tex, f.rect, f.rotated, Size{f.rect.w, f.rect.h}};
        // A sheet that failed to load: each frame shows the whole placeholder instead of reading
        // outside its pixels.
        if (tex->isPlaceholder()) frame = SpriteFrame{tex, Rect{0, 0, float(tex->width()), float(tex->height())}, false,
                                                       Size{float(tex->width()), float(tex->height())}};
        frames_[f.name] = frame;
    }
    loaded_[plistPath] = true;
    return true;
}

std::optional<SpriteFrame> AtlasCache::frame(const std::string& name) const {
    const auto it = frames_.find(name);
    if (it == frames_.end()) return std::nullopt;
    return it->second;
}

}  // namespace engine
