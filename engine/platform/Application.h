#pragma once
// The game's application object derives from this; the host calls its hooks.
namespace engine {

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
    // every live touch first: their ends will not reach the game.
    void enterBackground();
    void enterForeground() { applicationWillEnterForeground(); }

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

// Restoring after a lost graphics context, step by step (each safe to call at any time).
namespace graphics {
void invalidateStateCache();
void reloadDefaultShaders();
void reinitPrimitives();
void reloadAllTextures();
void postComeToForeground();
void restoreDefaults();
}  // namespace graphics

}  // namespace engine
