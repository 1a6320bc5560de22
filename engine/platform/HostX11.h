#pragma once
// What the window's X server offers for OpenGL.
struct SDL_Window;

namespace engine {

// False when the window is on an X server that offers no direct rendering (no DRI3, DRI2 or NVIDIA
// GLX): OpenGL there is the client's software rasteriser whatever GPU the machine has. True otherwise,
// also when the window is not on X or the server cannot be asked.
bool xServerRendersDirectly(SDL_Window* window);

// False when the window is on an X server where no window manager runs (nothing redirects the root
// window's children: a bare Xvfb, a kiosk's X); true otherwise, also off X or when it cannot be told.
bool windowManagerRuns(SDL_Window* window);

}  // namespace engine
