#pragma once
// The game's application object derives from this; the host calls its hooks.
namespace engine {

struct Engine;

class Application {
public:
    // The application of `eng`: its hooks start, pause and resume that engine's game.
    explicit Application(Engine& eng);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance();
    // Runs the launch hook; returns its result.
    bool run() { return applicationDidFinishLaunching(); }
    // What a platform calls when the app goes to the background and comes back. Going away cancels
    // every live touch on the engine's stage first: their ends will not reach the game.
    void enterBackground();
    void enterForeground() { applicationWillEnterForeground(); }

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

protected:
    Engine& engine() const { return engine_; }

private:
    Engine& engine_;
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
