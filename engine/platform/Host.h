#pragma once
// The desktop back end: SDL video and audio with either a resizable window or, headless, SDL's dummy
// drivers and a software surface. It owns the SDL renderer the engine's Renderer draws through.
//
// In a window the game's 3:4 picture is shown whole in the largest 3:4 area that fits (the picture
// area), with black bars around it; the game sees a surface of exactly that area. With stretch on, the
// picture area is the whole window and the picture is stretched to it.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

// Where the picture goes inside a target of tw x th pixels: the largest area of the picture's aspect
// ratio, centred (or all of it when stretched).
struct PictureArea {
    int x = 0, y = 0, w = 0, h = 0;
    static PictureArea fit(int tw, int th, Size picture, bool stretch);
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// What tells whether OpenGL here can run on a GPU: the device nodes a GPU driver opens, and the variables
// that make Mesa use its software rasteriser whatever the machine has.
struct GraphicsClues {
    bool softwareForced = false;  // LIBGL_ALWAYS_SOFTWARE, or GALLIUM_DRIVER naming a software driver
    bool gpuDevice = false;       // a DRM node (dri/card*, dri/renderD*) or an NVIDIA one (nvidia0 ...)
    bool xServerIndirect = false; // the window's X server offers no direct rendering (Xvfb, VNC servers)

    // Looks under devRoot ("/dev") and asks env for the variables.
    static GraphicsClues read(const std::string& devRoot, const std::function<const char*(const char*)>& env);
    static GraphicsClues ofThisMachine();
    bool openGlIsSoftware() const { return softwareForced || !gpuDevice || xServerIndirect; }
};

// A window's place on the desktop, in window points: where it stands and how large it is when not
// fullscreen, and whether it is fullscreen.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool fullscreen = false;
    bool operator==(const WindowPlace&) const = default;
};

class Host {
public:
    enum class Mode { Headless, Window };
    // The smallest window, in window points: the picture stays large enough to touch.
    static constexpr int kMinWindowWidth = 240, kMinWindowHeight = 320;
    // The largest drawing surface a side, in pixels (a headless one of this size is 256 MiB).
    static constexpr int kMaxSurfaceSide = 8192;

    // A host for a game whose picture is `picture` points (the design size): a window keeps its shape.
    explicit Host(Size picture) : picture_(picture) {}
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Starts SDL and makes the drawing target of w x h pixels. A window of 0 x 0 is sized to about 80 %
    // of the display's height at 3:4. Without a display a window cannot open: false with a message, as
    // for any other failure.
    bool open(Mode mode, int width, int height, const std::string& title, std::string& error);
    // Where the window opens (set before open; width and height given to open win over its size). A
    // place on no display (a screen since unplugged) opens centred instead, a size larger than the
    // display's usable area is shrunk to it; a fullscreen place opens fullscreen.
    void setStartPlace(const WindowPlace& place) { startPlace_ = place; }
    // The window's place now: its last position and size out of fullscreen, and whether it is fullscreen.
    WindowPlace place() const;
    bool isOpen() const { return sdl_ != nullptr; }
    Mode mode() const { return mode_; }
    Renderer* renderer() const { return renderer_.get(); }
    // Size of the surface the game sees, in pixels: the picture area of a window, the headless surface.
    int pixelWidth() const;
    int pixelHeight() const;
    // The picture area inside the window's drawable pixels (the whole surface headless).
    PictureArea pictureArea() const;

    // Bars around the picture (the default) or the picture stretched over the whole window.
    void setStretch(bool on) { stretch_ = on; }
    // What a window draws with; set before open. Auto: software where OpenGL would be software anyway
    // (GraphicsClues), the GPU otherwise. Gpu falls back to software when no accelerated renderer opens.
    enum class Drawing { Auto, Software, Gpu };
    void setDrawing(Drawing d) { drawing_ = d; }
    // The SDL render driver in use ("software", "opengl", ...); empty when none is open.
    std::string rendererName() const;
    // The window (null headless), for the host's own tests.
    SDL_Window* sdlWindow() const { return window_; }
    // The window's icon (RGBA); ignored headless.
    void setIcon(const Image& icon);
    // Fullscreen on the window's display. Without a window manager (a bare X server) SDL's fullscreen
    // would ask one that is not there; the window then covers the display by itself, without borders.
    void toggleFullscreen();
    bool isFullscreen() const;
    // A short note the player must see (progress not being kept), after the window's title (in a
    // browser, the page's title); empty takes it away. Cheap when the note is unchanged.
    void showNotice(const std::string& notice);

    // The graphics context is lost and made again: the SDL renderer and every texture made on it go,
    // a new one takes its place. Drop the textures' GPU copies before calling this.
    bool remakeRenderer(std::string& error);

    // Draws the stage's running scene into the picture area; a window shows it.
    void draw(Stage& stage);
    // Draws the running scene and reads the picture area back.
    Image capture(Stage& stage);

    // What the window reports. Touch points are in the game's view pixels (origin top-left of the
    // picture area).
    struct Events {
        std::function<void(TouchPhase, Vec2)> touch;
        std::function<void()> back;
        std::function<void()> close;
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void(int, int)> resized;  // the new size of the picture area
        std::function<void()> mute;             // the player toggled the sound
        std::function<void()> exposed;          // the window must be drawn again
    };
    // Handles every pending window event (a headless host has none).
    void pollEvents(const Events& events);

    // The mouse in window points (what SDL reports) to view pixels of the picture area; nothing on a bar.
    std::optional<Vec2> windowToView(Vec2 windowPoint) const;
    Vec2 viewToWindow(Vec2 view) const;
    // One mouse phase at a window point, as a pressed mouse gives it: a press on a bar goes nowhere, and
    // so does the rest of that press; a press on the picture keeps its phases (the stage keeps their
    // points on the picture).
    void windowTouch(TouchPhase phase, Vec2 windowPoint, const Events& events);

    // Window loop pacing against a steady clock: waits until the next frame of `frameSeconds` is due,
    // so that n frames take n * frameSeconds of real time. Returns false when the loop is behind by a
    // frame or more (the caller may skip drawing to catch up); after a long stall the clock restarts.
    bool paceFrame(double frameSeconds);

private:
    bool makeRenderer(std::string& error);
    void destroyRenderer();
    void drawScene(Stage& stage);
    // Window points to drawable pixels (they differ on high-density displays).
    Vec2 windowScale() const;
    // Notes the window's position and size while it is out of fullscreen.
    void noteWindowedPlace();

    Mode mode_ = Mode::Headless;
    std::string title_, notice_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // headless target
    SDL_Renderer* sdl_ = nullptr;
    bool softwareWindow_ = false;   // a window drawn by SDL's software renderer
    std::unique_ptr<Renderer> renderer_;
    Size picture_;
    bool sdlStarted_ = false, stretch_ = false;
    Drawing drawing_ = Drawing::Auto;
    bool mouseDown_ = false, pressOnPicture_ = false;
    std::optional<WindowPlace> startPlace_;
    WindowPlace windowed_;           // x, y, width, height out of fullscreen
    bool coveringDisplay_ = false;   // fullscreen made by hand, without a window manager
    std::chrono::steady_clock::time_point nextFrame_{};
};

}  // namespace engine
