#pragma once
// Off-screen drawing surface of a fixed pixel size, saved as an RGBA PNG. Its render target and the
// buffer it reads back into come from the renderer's CanvasStock and the target goes back there.
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/Texture.h"

struct SDL_Texture;

namespace engine {

struct Engine;
class Node;
class Renderer;

class Canvas {
public:
    // A canvas drawn with `eng`'s renderer (blank without one) and saved through its picture writer.
    Canvas(Engine& eng, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // begin(), draw trees with visit(node), end(); the pixels are read back at end().
    void begin();
    void visit(Node& node);
    void end();
    // RGBA, top row first.
    const Image& pixels() const;

    // Writes the pixels as PNG: into a temporary file beside the target, then renamed over it, so a
    // failed write leaves an existing file untouched. The encoding and the write happen on the engine's
    // picture writer's thread, which takes the pixels over (pixels() is empty afterwards); the engine
    // reports the file (or logs the failure) at the end of a frame.
    bool savePNG(const std::string& absolutePath);

    // Gets `eng`'s renderer ready for `count` canvases of w x h (see CanvasStock::prepare).
    static void prepare(Engine& eng, int w, int h, int count);
    // The same over the next frames' ends, a piece a frame (see CanvasStock::askFor).
    static void prepareSoon(Engine& eng, int w, int h, int count);
    // Turns pixels read in kDrawFormat into RGBA, in place (the picture writer does it on its thread).
    static void toRgba(Image& drawFormatPixels);

private:
    Engine& eng_;
    int w_, h_;
    Renderer* renderer_ = nullptr;  // the one the target was made on
    SDL_Texture* target_ = nullptr;
    bool onOutput_ = false;  // drawn on the renderer's scratch output instead of a target
    bool drawable() const { return target_ || onOutput_; }
    SDL_Texture* previous_ = nullptr;
    int savedPixelW_ = 0, savedPixelH_ = 0;  // the renderer's target size outside begin()/end()
    // Read back as the target holds them (kDrawFormat): turning them into RGBA is left to whoever
    // needs it, the writer's thread for a saved picture.
    mutable Image pixels_;
    mutable bool inDrawFormat_ = false;
};

}  // namespace engine
