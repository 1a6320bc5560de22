#include "engine/platform/Application.h"

#include <SDL.h>

#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
Application* g_app = nullptr;
}  // namespace

Application::Application(Engine& eng) : engine_(eng) { g_app = this; }
Application::~Application() {
    if (g_app == this) g_app = nullptr;
}
Application* Application::instance() { return g_app; }

void Application::enterBackground() {
    engine_.stage.cancelAllTouches();
    applicationDidEnterBackground();
}

// Our renderer draws through SDL's, which keeps its own shaders and vertex buffers, so the steps that
// would rebuild those have nothing to do; the ones that matter reset SDL state and the GPU copies.
namespace graphics {

void invalidateStateCache(Engine& eng) {
    if (Renderer* r = eng.renderer) {
        SDL_RenderSetClipRect(r->sdl(), nullptr);
        SDL_SetRenderTarget(r->sdl(), nullptr);
    }
}

void reloadDefaultShaders() {}

void reinitPrimitives() {}

void reloadAllTextures(Engine& eng) {
    // GPU copies are made again from the pictures' pixels on their next draw.
    eng.textures.dropGpuCopies();
}

void postComeToForeground() {}

void restoreDefaults(Engine& eng) {
    if (Renderer* r = eng.renderer) {
        SDL_SetRenderDrawBlendMode(r->sdl(), SDL_BLENDMODE_BLEND);
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(r->sdl(), &w, &h) == 0 && w > 0 && h > 0)
            r->setViewport(eng.stage.winSize(), w, h);
    }
}

}  // namespace graphics
}  // namespace engine
