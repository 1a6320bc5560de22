// Whether the X server a window is on renders OpenGL directly (on a GPU). Kept apart from Host.cpp:
// Xlib's header defines macros (None, Bool, Status ...) that must not reach the rest of the host.
#include "engine/platform/HostX11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <initializer_list>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define PEBBLE_ASK_X_SERVER 1
#endif

namespace engine {

bool xServerRendersDirectly(SDL_Window* window) {
#ifdef PEBBLE_ASK_X_SERVER
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has loaded Xlib already (it links it at run time); borrow its XQueryExtension rather than
    // linking Xlib into the program for one call.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return true;
    using Query = int (*)(Display*, const char*, int*, int*, int*);
    const auto query = reinterpret_cast<Query>(dlsym(xlib, "XQueryExtension"));
    // Without an answer, assume it does: the window then keeps OpenGL, as it always had.
    bool direct = query == nullptr;
    // Mesa renders on the GPU through DRI3 or DRI2; NVIDIA's own driver through its GLX extension.
    // A server with none of them (Xvfb, most VNC servers) leaves the client a software rasteriser.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query && query(info.info.x11.display, extension, &opcode, &event, &error)) direct = true;
    }
    dlclose(xlib);
    return direct;
#else
    (void)window;
    return true;
#endif
}

bool windowManagerRuns(SDL_Window* window) {
#ifdef PEBBLE_ASK_X_SERVER
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return true;
    using RootOf = Window (*)(Display*);
    using Attributes = Status (*)(Display*, Window, XWindowAttributes*);
    const auto rootOf = reinterpret_cast<RootOf>(dlsym(xlib, "XDefaultRootWindow"));
    const auto attributes = reinterpret_cast<Attributes>(dlsym(xlib, "XGetWindowAttributes"));
    bool runs = true;
    XWindowAttributes root{};
    // A window manager is the one client that selects the redirection of the root's children.
    if (rootOf && attributes && attributes(info.info.x11.display, rootOf(info.info.x11.display), &root))
        runs = (root.all_event_masks & SubstructureRedirectMask) != 0;
    dlclose(xlib);
    return runs;
#else
    (void)window;
    return true;
#endif
}

}  // namespace engine
