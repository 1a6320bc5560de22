#include "engine/platform/Host.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/platform/HostAlsa.h"
#include "engine/platform/HostX11.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Stage.h"

namespace engine {
namespace {

// SDL's stand-in video drivers open "windows" nobody can see: with one of these there is no display.
bool isDisplayless(const char* driver) {
    if (!driver) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Someone who named the driver on purpose gets it.
    if (asked && SDL_strcasecmp(asked, driver) == 0) return false;
    return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
           SDL_strcasecmp(driver, "evdev") == 0;
}

// The current OpenGL context shades on the CPU (Mesa's llvmpipe or softpipe): every pixel it fills
// costs processor time, a needless clear of the window too.
bool openGlShadesOnCpu() {
    if (!SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kRenderer = 0x1F01;  // GL_RENDERER
    const char* name = getString ? reinterpret_cast<const char*>(getString(kRenderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
}

// About 80 % of the display's height, at the picture's shape, inside the usable part of the screen.
std::pair<int, int> fittingWindowSize(Size picture) {
    SDL_DisplayMode mode;
    SDL_Rect usable;
    int h = 640;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) h = int(mode.h * 0.8);
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) h = std::min(h, usable.h);
    h = std::max(h, Host::kMinWindowHeight);
    return {int(std::lround(h * picture.w / picture.h)), h};
}

// Mesa reads its boolean variables this way: 1, true, y, yes (any case) are on.
bool isOn(const char* v) {
    if (!v) return false;
    std::string s(v);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s == "1" || s == "true" || s == "y" || s == "yes";
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The display a window of this place would show on: the one holding the middle of its title strip (the
// part a person drags it by), or -1 when none does.
int displayOf(const WindowPlace& p) {
    const SDL_Point grip{p.x + p.width / 2, p.y + std::min(p.height, 32) / 2};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&grip, &bounds)) return i;
    }
    return -1;
}

// The index of SDL's software render driver, or -1 (any driver) when it is not compiled in.
int softwareDriverIndex() {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "software") == 0) return i;
    }
    return -1;
}

}  // namespace

GraphicsClues GraphicsClues::read(const std::string& devRoot, const std::function<const char*(const char*)>& env) {
    GraphicsClues c;
    const char* gallium = env("GALLIUM_DRIVER");
    const std::string driver = gallium ? gallium : "";
    c.softwareForced = isOn(env("LIBGL_ALWAYS_SOFTWARE")) || driver == "llvmpipe" || driver == "softpipe" ||
                       driver == "swr";
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(devRoot) / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (startsWith(name, "card") || startsWith(name, "renderD")) c.gpuDevice = true;
    }
    ec.clear();
    for (fs::directory_iterator it(devRoot, ec), end; !ec && it != end; it.increment(ec)) {
        // nvidia0, nvidia1 ...: one per card (nvidiactl and friends exist beside them).
        const std::string name = it->path().filename().string();
        if (startsWith(name, "nvidia") && name.size() > 6 &&
            std::all_of(name.begin() + 6, name.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
            c.gpuDevice = true;
    }
    return c;
}

GraphicsClues GraphicsClues::ofThisMachine() {
    return read("/dev", [](const char* name) { return SDL_getenv(name); });
}

PictureArea PictureArea::fit(int tw, int th, Size picture, bool stretch) {
    if (stretch || tw <= 0 || th <= 0) return {0, 0, std::max(tw, 0), std::max(th, 0)};
    const double scale = std::min(double(tw) / picture.w, double(th) / picture.h);
    const int w = std::clamp(int(std::lround(picture.w * scale)), 1, tw);
    const int h = std::clamp(int(std::lround(picture.h * scale)), 1, th);
    return {(tw - w) / 2, (th - h) / 2, w, h};
}

Host::~Host() {
    destroyRenderer();
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool Host::open(Mode mode, int width, int height, const std::string& title, std::string& error) {
    mode_ = mode;
    title_ = title;
    if (mode == Mode::Headless) {
        // Headless runs never touch a display or a sound card, whatever the environment says.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A browser page has no threads for SDL's dummy sound driver; its own driver stays silent there
        // until the page gets a gesture, which a replay never gives.
#ifndef __EMSCRIPTEN__
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
#endif
        // Nothing reads events headless: Ctrl-C must stop the run, not queue a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = mode == Mode::Window ? std::string("no display to open a window on (") + SDL_GetError() +
                                           "); use --headless to run without one"
                                     : std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    if (mode == Mode::Window && isDisplayless(SDL_GetCurrentVideoDriver())) {
        const char* x11 = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        const std::string why = (x11 && *x11) || (wayland && *wayland)
                                    ? std::string("cannot open the display ") + (x11 && *x11 ? x11 : wayland)
                                    : std::string("DISPLAY and WAYLAND_DISPLAY are not set");
        error = "no display to open a window on (" + why + "); use --headless to run without one";
        return false;
    }
    // Sound is optional: without an audio device the game plays silently, saying so in one line.
    routeAlsaMessagesToLog();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (mode == Mode::Window) {
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (startPlace_ && startPlace_->width > 0 && startPlace_->height > 0) {
            WindowPlace p = *startPlace_;
            if (width > 0 && height > 0) p.width = width, p.height = height;
            const int display = displayOf(p);
            if (display >= 0) x = p.x, y = p.y;
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) == 0 && usable.w > 0 && usable.h > 0) {
                p.width = std::min(p.width, usable.w);
                p.height = std::min(p.height, usable.h);
            }
            width = std::max(p.width, kMinWindowWidth);
            height = std::max(p.height, kMinWindowHeight);
        }
        if (width <= 0 || height <= 0) std::tie(width, height) = fittingWindowSize(picture_);
        Uint32 flags = SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
        // A page's canvas gets the screen's own pixels (a phone has 2 or 3 per CSS pixel), not a blur.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
        window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
        noteWindowedPlace();
    } else {
        // ARGB8888: the format SDL's software renderer has fast blitters for.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            error = std::string("cannot make a drawing surface: ") + SDL_GetError();
            return false;
        }
    }
    nextFrame_ = std::chrono::steady_clock::now();
    if (!makeRenderer(error)) return false;
    if (window_ && startPlace_ && startPlace_->fullscreen) toggleFullscreen();
    return true;
}

bool Host::makeRenderer(std::string& error) {
    if (window_) {
#ifdef __EMSCRIPTEN__
        const bool software = drawing_ == Drawing::Software;  // a page's GL is the browser's own
#else
        bool software = drawing_ == Drawing::Software;
        if (drawing_ == Drawing::Auto) {
            GraphicsClues clues = GraphicsClues::ofThisMachine();
            clues.xServerIndirect = !xServerRendersDirectly(window_);
            software = clues.openGlIsSoftware();
        }
#endif
        // The display's refresh paces presenting where the driver can; paceFrame keeps game time.
        if (!software)
            sdl_ = SDL_CreateRenderer(window_, -1,
                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!sdl_) {
            // The window's own surface, not a GL texture standing in for it: otherwise SDL would load
            // OpenGL behind the software renderer's back.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            sdl_ = SDL_CreateRenderer(window_, softwareDriverIndex(), SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
    } else {
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
    }
    if (!sdl_) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    softwareWindow_ = window_ && rendererName() == "software";
    renderer_ = std::make_unique<Renderer>(sdl_);
    renderer_->setSkipCoveredClear(window_ && !softwareWindow_ && openGlShadesOnCpu());
    renderer_->setViewport(picture_, pixelWidth(), pixelHeight());
    // Headless, the surface is drawn whole by every capture that reads it and shown to nobody: the
    // level photo's canvas draws there too, instead of in a second frame-sized picture.
    renderer_->canvasStock().setOutputIsScratch(!window_);
    if (surface_) renderer_->setScreen(surface_);
    return true;
}

void Host::destroyRenderer() {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    sdl_ = nullptr;  // the headless surface stays: a new renderer draws on the same one
}

bool Host::remakeRenderer(std::string& error) {
    destroyRenderer();
    return makeRenderer(error);
}

std::string Host::rendererName() const {
    SDL_RendererInfo info;
    if (!sdl_ || SDL_GetRendererInfo(sdl_, &info) != 0 || !info.name) return {};
    return info.name;
}

PictureArea Host::pictureArea() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    else if (surface_) w = surface_->w, h = surface_->h;
    // Headless the surface is the game's screen, whatever its shape.
    return PictureArea::fit(w, h, picture_, stretch_ || !window_);
}

int Host::pixelWidth() const { return pictureArea().w; }

int Host::pixelHeight() const { return pictureArea().h; }

void Host::setIcon(const Image& icon) {
    if (!window_ || icon.width <= 0 || icon.height <= 0) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba.data()), icon.width,
                                                        icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

void Host::showNotice(const std::string& notice) {
    if (notice == notice_) return;
    notice_ = notice;
    if (!window_) return;
    const std::string shown = notice.empty() ? title_ : title_ + " - " + notice;
    SDL_SetWindowTitle(window_, shown.c_str());
}

bool Host::isFullscreen() const {
    return window_ && (coveringDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

void Host::toggleFullscreen() {
    if (!window_) return;
    const bool on = !isFullscreen();
    if (on) noteWindowedPlace();
    if (windowManagerRuns(window_)) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would answer SDL's request: the X server takes a plain move and resize at once.
    coveringDisplay_ = on;
    SDL_Rect bounds{windowed_.x, windowed_.y, windowed_.width, windowed_.height};
    if (on) {
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
            coveringDisplay_ = false;
            return;
        }
    }
    SDL_SetWindowBordered(window_, on ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
}

void Host::noteWindowedPlace() {
    if (!window_ || isFullscreen()) return;
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

WindowPlace Host::place() const {
    WindowPlace p = windowed_;
    p.fullscreen = isFullscreen();
    return p;
}

void Host::drawScene(Stage& stage) {
    const PictureArea a = pictureArea();
    // The surface SDL's software renderer draws a window into, before anything is drawn there
    // (pictureArea() has just made it current; a resize makes a new one). Every picture is drawn
    // straight at the window's size: below the design size, where each copy is a scaled one, the scaled
    // copies blended straight into the surface cost less than drawing the design size into a frame of
    // its own and scaling that once (the idle menu at 840 x 1120: 0.42 s of CPU in 10 s against 0.69 s,
    // level 1's frame 4.1 ms against 5.1 ms).
    if (softwareWindow_) renderer_->setScreen(SDL_GetWindowSurface(window_));
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderSetViewport(sdl_, nullptr);
    SDL_RenderSetClipRect(sdl_, nullptr);
    renderer_->clear();  // the whole target: the bars stay black
    renderer_->setViewportRect(stage.winSize(), a.x, a.y, a.w, a.h);
    stage.draw(*renderer_);
}

void Host::draw(Stage& stage) {
    if (!renderer_) return;
    drawScene(stage);
    renderer_->settleClear();
    if (window_) SDL_RenderPresent(sdl_);
    renderer_->frameDrawn();
}

Image Host::capture(Stage& stage) {
    if (!renderer_) return {};
    drawScene(stage);
    // SDL reads the viewport (the picture area); a window's capture is all of it, bars included.
    if (window_) SDL_RenderSetViewport(sdl_, nullptr);
    Image img = renderer_->readPixels();
    if (window_) SDL_RenderPresent(sdl_);
    renderer_->frameDrawn();
    return img;
}

Vec2 Host::windowScale() const {
    if (!window_ || !sdl_) return {1, 1};
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdl_, &pw, &ph);
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {1, 1};
    return {float(pw) / float(ww), float(ph) / float(wh)};
}

std::optional<Vec2> Host::windowToView(Vec2 p) const {
    const Vec2 s = windowScale();
    const Vec2 px{p.x * s.x, p.y * s.y};
    const PictureArea a = pictureArea();
    if (!a.contains(px)) return std::nullopt;
    return Vec2{px.x - float(a.x), px.y - float(a.y)};
}

Vec2 Host::viewToWindow(Vec2 v) const {
    const Vec2 s = windowScale();
    const PictureArea a = pictureArea();
    return {(v.x + float(a.x)) / s.x, (v.y + float(a.y)) / s.y};
}

void Host::windowTouch(TouchPhase phase, Vec2 p, const Events& events) {
    if (phase == TouchPhase::Began) {
        const auto view = windowToView(p);
        pressOnPicture_ = view.has_value();
        if (view && events.touch) events.touch(TouchPhase::Began, *view);
        return;
    }
    if (!pressOnPicture_) return;  // the press began on a bar
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) pressOnPicture_ = false;
    // A drag that leaves the picture goes on: the stage keeps its points on the picture's edge.
    const Vec2 s = windowScale();
    const PictureArea a = pictureArea();
    if (events.touch) events.touch(phase, Vec2{p.x * s.x - float(a.x), p.y * s.y - float(a.y)});
}

void Host::pollEvents(const Events& events) {
    if (!window_) return;
    SDL_Event e;
    auto call = [](const auto& fn, auto... args) {
        if (fn) fn(args...);
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            call(events.close);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
                mouseDown_ = true;
                windowTouch(TouchPhase::Began, Vec2{float(e.button.x), float(e.button.y)}, events);
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) windowTouch(TouchPhase::Moved, Vec2{float(e.motion.x), float(e.motion.y)}, events);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                windowTouch(TouchPhase::Ended, Vec2{float(e.button.x), float(e.button.y)}, events);
            }
            break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            const SDL_Keycode key = e.key.keysym.sym;
            const Uint16 mods = e.key.keysym.mod;
            if (key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK) call(events.back);
            else if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mods & KMOD_ALT)))
                toggleFullscreen();
            else if (key == SDLK_m && !(mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) call(events.mute);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                noteWindowedPlace();
                call(events.resized, pixelWidth(), pixelHeight());
                call(events.exposed);
                break;
            case SDL_WINDOWEVENT_MOVED:
                noteWindowedPlace();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                call(events.exposed);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                call(events.background);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                call(events.foreground);
                break;
            case SDL_WINDOWEVENT_LEAVE:
                // A drag that leaves the window ends there, so no touch is left hanging.
                if (mouseDown_) {
                    mouseDown_ = false;
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    windowTouch(TouchPhase::Cancelled, Vec2{float(x), float(y)}, events);
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
}

bool Host::paceFrame(double frameSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameSeconds));
    const auto now = Clock::now();
    nextFrame_ += step;
    if (now < nextFrame_) {
        // The deadlines are absolute, so a sleep that overshoots is made up by the next one.
        std::this_thread::sleep_until(nextFrame_);
        return true;
    }
    if (now - nextFrame_ > step * 8) {
        // A long stall (a dragged window, a slow machine): do not race to catch up; start again.
        nextFrame_ = now;
        return true;
    }
    return now - nextFrame_ < step;
}

}  // namespace engine
