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

#ifdef PEBBLE_ASK_X_SERVER
namespace {
// The X display of a window on X11 and SDL's own copy of Xlib (SDL links it at run time), borrowed
// for a call or two rather than linking Xlib into the program. Empty off X11 or without Xlib loaded.
class BorrowedXlib {
public:
    explicit BorrowedXlib(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        display_ = info.info.x11.display;
        handle_ = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    }
    ~BorrowedXlib() {
        if (handle_) dlclose(handle_);
    }
    BorrowedXlib(const BorrowedXlib&) = delete;
    BorrowedXlib& operator=(const BorrowedXlib&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    Display* display() const { return display_; }
    template <typename Function>
    Function find(const char* name) const {
        return reinterpret_cast<Function>(dlsym(handle_, name));
    }

private:
    Display* display_ = nullptr;
    void* handle_ = nullptr;
};
}  // namespace
#endif

bool xServerRendersDirectly(SDL_Window* window) {
#ifdef PEBBLE_ASK_X_SERVER
    const BorrowedXlib xlib(window);
    if (!xlib) return true;
    using Query = int (*)(Display*, const char*, int*, int*, int*);
    const auto query = xlib.find<Query>("XQueryExtension");
    // Without an answer, assume it does: the window then keeps OpenGL, as it always had.
    bool direct = query == nullptr;
    // Mesa renders on the GPU through DRI3 or DRI2; NVIDIA's own driver through its GLX extension.
    // A server with none of them (Xvfb, most VNC servers) leaves the client a software rasteriser.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query && query(xlib.display(), extension, &opcode, &event, &error)) direct = true;
    }
    return direct;
#else
    (void)window;
    return true;
#endif
}

bool windowManagerRuns(SDL_Window* window) {
#ifdef PEBBLE_ASK_X_SERVER
    const BorrowedXlib xlib(window);
    if (!xlib) return true;
    using RootOf = Window (*)(Display*);
    using Attributes = Status (*)(Display*, Window, XWindowAttributes*);
    const auto rootOf = xlib.find<RootOf>("XDefaultRootWindow");
    const auto attributes = xlib.find<Attributes>("XGetWindowAttributes");
    XWindowAttributes root{};
    // A window manager is the one client that selects the redirection of the root's children.
    if (rootOf && attributes && attributes(xlib.display(), rootOf(xlib.display()), &root))
        return (root.all_event_masks & SubstructureRedirectMask) != 0;
    return true;
#else
    (void)window;
    return true;
#endif
}

}  // namespace engine
