#include "engine/platform/Host.h"

#include <SDL.h>


#include "engine/render/Renderer.h"
#include "engine/scene/Stage.h"

namespace engine {

Host::~Host() {
    destroyRenderer();
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool Host::open(Mode mode, int width, int height, const std::string& title, std::string& error) {
    mode_ = mode;
    if (mode == Mode::Headless) {
        // Headless runs never touch a display or a sound card, whatever the environment says.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Nothing reads events headless: Ctrl-C must stop the run, not queue a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    // Sound is optional: without an audio device the game plays silently.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (mode == Mode::Window) {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
    } else {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface_) {
            error = std::string("cannot make a drawing surface: ") + SDL_GetError();
            return false;
        }
    }
    lastTicks_ = SDL_GetPerformanceCounter();
    return makeRenderer(error);
}

bool Host::makeRenderer(std::string& error) {
    if (window_) {
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    } else {
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
    }
    if (!sdl_) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    renderer_ = std::make_unique<Renderer>(sdl_);
    renderer_->setViewport({960, 1280}, pixelWidth(), pixelHeight());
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

int Host::pixelWidth() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    else if (surface_) w = surface_->w;
    return w;
}

int Host::pixelHeight() const {
    int w = 0, h = 0;
    if (sdl_) SDL_GetRendererOutputSize(sdl_, &w, &h);
    else if (surface_) h = surface_->h;
    return h;
}

void Host::draw(Stage& stage) {
    if (!renderer_) return;
    SDL_SetRenderTarget(sdl_, nullptr);
    renderer_->setViewport(stage.winSize(), pixelWidth(), pixelHeight());
    renderer_->clear();
    stage.draw(*renderer_);
    if (window_) SDL_RenderPresent(sdl_);
}

Image Host::capture(Stage& stage) {
    if (!renderer_) return {};
    SDL_SetRenderTarget(sdl_, nullptr);
    renderer_->setViewport(stage.winSize(), pixelWidth(), pixelHeight());
    renderer_->clear();
    stage.draw(*renderer_);
    Image img = renderer_->readPixels();
    if (window_) SDL_RenderPresent(sdl_);
    return img;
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
                call(events.touch, TouchPhase::Began, Vec2{float(e.button.x), float(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_) call(events.touch, TouchPhase::Moved, Vec2{float(e.motion.x), float(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                call(events.touch, TouchPhase::Ended, Vec2{float(e.button.x), float(e.button.y)});
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                                  e.key.keysym.sym == SDLK_AC_BACK))
                call(events.back);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                call(events.resized, pixelWidth(), pixelHeight());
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
                    call(events.touch, TouchPhase::Cancelled, Vec2{float(x), float(y)});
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

void Host::paceFrame(double frameSeconds) {
    const double frequency = double(SDL_GetPerformanceFrequency());
    const double spent = double(SDL_GetPerformanceCounter() - lastTicks_) / frequency;
    if (spent < frameSeconds) SDL_Delay(Uint32((frameSeconds - spent) * 1000.0));
    lastTicks_ = SDL_GetPerformanceCounter();
}

}  // namespace engine
