#pragma once
// A node that shows a picture file, a named atlas frame, or an untextured colour rectangle.
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture;
struct SpriteFrame;

class Sprite : public Node {
public:
    // A picture file: an asset-relative path, or a path inside the writable directory.
    // A missing or unreadable file logs its path and shows the placeholder (kPlaceholderSize).
    static Sprite* create(Engine& eng, const std::string& path);
    // The same for a picture shown at a scale of its size (the sprite's own scale): its texture holds
    // the picture shrunk to that size, while the sprite keeps the picture's size (TextureStore).
    static Sprite* create(Engine& eng, const std::string& path, ShownScale scale);
    // A named frame of a loaded atlas (AtlasCache); an unknown name shows the placeholder.
    static Sprite* createWithFrame(Engine& eng, const std::string& frameName);
    // An untextured rectangle of the given size, white unless coloured with setColor.
    static Sprite* createRect(Engine& eng, Size size);

    static constexpr Size kPlaceholderSize{64, 64};

    Sprite();
    ~Sprite() override;

    // Shows another atlas frame (frame animations use this).
    void setFrame(const std::string& frameName);

    void draw(Renderer& r, const Affine& world, int opacity) override;
    const char* className() const override { return "Sprite"; }
    std::string picturePath() const override { return picture_; }

private:
    void setTextureRegion(std::shared_ptr<Texture> tex, Rect region, bool rotated, Size size);
    std::shared_ptr<Texture> texture_;
    Rect region_{};        // source rect in texture pixels
    bool regionRotated_ = false;
    std::string picture_;  // path or frame name as the game gave it
};

}  // namespace engine
