#pragma once
// Off-screen drawing surface of a fixed pixel size, saved as an RGBA PNG.
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/Texture.h"

struct SDL_Texture;

namespace engine {

class Node;

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // begin(), draw trees with visit(node), end(); the pixels are read back at end().
    void begin();
    void visit(Node& node);
    void end();
    const Image& pixels() const { return pixels_; }

    // Writes the pixels as PNG: into a temporary file beside the target, then renamed over it, so a
    // failed write leaves an existing file untouched. With a running engine the encoding and the write
    // happen on its picture writer's thread; the engine reports the file (or logs the failure) at the
    // end of a frame. Without one the write happens at once and false means it failed (logged).
    bool savePNG(const std::string& absolutePath) const;

private:
    int w_, h_;
    SDL_Texture* target_ = nullptr;
    SDL_Texture* previous_ = nullptr;
    int savedPixelW_ = 0, savedPixelH_ = 0;  // the renderer's target size outside begin()/end()
    Image pixels_;
};

}  // namespace engine
