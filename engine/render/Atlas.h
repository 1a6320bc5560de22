#pragma once
// Sprite-frame atlases: an XML property list naming rectangles of one texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {

class Texture;
class TextureStore;
class Files;

struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    Rect rect;          // in texture pixels, top-left origin
    bool rotated = false;
    Size size;          // untrimmed size in points
};

struct AtlasFrameDef {
    std::string name;
    Rect rect;
    bool rotated = false;
};
struct AtlasDef {
    std::string textureFile;  // relative to the plist's folder
    std::vector<AtlasFrameDef> frames;
};
// No atlas of the game comes near these: more frames make a description corrupt, and turned frames
// past this many pixels of upright copies show the placeholder.
inline constexpr std::size_t kMaxAtlasFrames = 4096;
inline constexpr int64_t kMaxAtlasUprightPixels = int64_t(4096) * 4096;

// Parses atlas plist text; empty on malformed input.
std::optional<AtlasDef> parseAtlas(const std::string& xml);

class AtlasCache {
public:
    AtlasCache(Files& files, TextureStore& textures) : files_(files), textures_(textures) {}
    // Loads every frame of an atlas description (again loading is a no-op). Logs and returns false on a
    // missing or malformed file.
    bool addFramesFromFile(const std::string& plistPath);
    // A frame by name; empty when no loaded atlas has it.
    std::optional<SpriteFrame> frame(const std::string& name) const;
    void clear() { frames_.clear(); loaded_.clear(); }
    // Forgets the atlases none of whose pictures anyone outside the caches holds, except those loaded
    // since the previous call (the scene that just started may look their frames up later). Call it
    // before TextureStore::releaseUnused so their sheets go too. Returns how many were forgotten.
    int releaseUnused();

private:
    struct Loaded {
        std::vector<std::string> frameNames;
        int generation = 0;
    };
    bool inUse(const Loaded& atlas, const std::unordered_map<const Texture*, long>& cachedRefs) const;

    Files& files_;
    TextureStore& textures_;
    std::unordered_map<std::string, SpriteFrame> frames_;
    std::unordered_map<std::string, Loaded> loaded_;
    int generation_ = 0;
};

}  // namespace engine
