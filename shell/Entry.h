#pragma once
// What the platform calls to start the game.
namespace engine {
struct Engine;
}

// The renderer's native start of the game on eng with the surface size in pixels: on the first call creates the view and
// the application object and runs the launch; on later calls (the graphics context was lost and made
// again) restores the graphics state without touching any scene.
void pebbleNativeInit(engine::Engine& eng, int width, int height);
