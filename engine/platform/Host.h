#pragma once
// The desktop back end: SDL video and audio with either a resizable window or, headless, SDL's dummy
// drivers and a software surface. It owns the SDL renderer the engine's Renderer draws through.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Stage;

class Host {
public:
    enum class Mode { Headless, Window };

    Host() = default;
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Starts SDL and makes the drawing target of w x h pixels. False with a message on failure.
    bool open(Mode mode, int width, int height, const std::string& title, std::string& error);
    bool isOpen() const { return sdl_ != nullptr; }
    Mode mode() const { return mode_; }
    Renderer* renderer() const { return renderer_.get(); }
    // Size of the drawing target in pixels (the window's drawable area).
    int pixelWidth() const;
    int pixelHeight() const;

    // The graphics context is lost and made again: the SDL renderer and every texture made on it go,
    // a new one takes its place. Drop the textures' GPU copies before calling this.
    bool remakeRenderer(std::string& error);

    // Draws the stage's running scene over the whole target (exact-fit stretch); a window shows it.
    void draw(Stage& stage);
    // Draws the running scene and reads the frame back.
    Image capture(Stage& stage);

    // What the window reports. Touch points are in view pixels (origin top-left).
    struct Events {
        std::function<void(TouchPhase, Vec2)> touch;
        std::function<void()> back;
        std::function<void()> close;
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void(int, int)> resized;
    };
    // Handles every pending window event (a headless host has none).
    void pollEvents(const Events& events);

    // Window loop pacing: sleeps away what is left of `frameSeconds` since the previous call, so frames
    // never run faster than real time.
    void paceFrame(double frameSeconds);

private:
    bool makeRenderer(std::string& error);
    void destroyRenderer();

    Mode mode_ = Mode::Headless;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    bool sdlStarted_ = false, mouseDown_ = false;
    unsigned long long lastTicks_ = 0;
};

}  // namespace engine
