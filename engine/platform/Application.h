#pragma once
// The game's application object derives from this; the host calls its hooks.
namespace engine {

struct Engine;
class Stage;

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();
    // Runs the launch hook; returns its result.
    bool run() { return applicationDidFinishLaunching(); }
    // What a platform calls when the app goes to the background and comes back. Going away cancels
    // every live touch on the stage first: their ends will not reach the game.
    void enterBackground(Stage& stage);
    void enterForeground() { applicationWillEnterForeground(); }

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

// Restoring the engine's drawing after a lost graphics context, step by step (each safe to call at
// any time).
namespace graphics {
void invalidateStateCache(Engine& eng);
void reloadDefaultShaders();
void reinitPrimitives();
void reloadAllTextures(Engine& eng);
void postComeToForeground();
void restoreDefaults(Engine& eng);
}  // namespace graphics

}  // namespace engine
