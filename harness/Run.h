#pragma once
// One run of the game as the runner's options describe it: storage, the host, the launch, the script's
// commands through a Session, the monkey, and the trace around all of it. The desktop program and the
// browser build both run scripts through it.
#include <string>

#include "app/Design.h"
#include "engine/platform/Engine.h"
#include "engine/platform/Host.h"
#include "harness/Options.h"
#include "harness/Script.h"
#include "harness/Trace.h"

namespace harness {

constexpr int kExitOk = 0, kExitFailure = 1, kExitUsage = 2;

class TraceSinks;
class Session;

class Run {
public:
    // Shows one of the game's own pages (a link the player followed); the desktop program passes the
    // system's browser. Used only when the game is played in a window without a script or monkey.
    using PageViewer = void (*)(const std::string& page);
    Run(const Options& o, Trace& trace, PageViewer viewer = nullptr) : o_(o), trace_(trace), viewer_(viewer) {}

    // Runs the script (then the monkey, or in a window the game until it ends); the exit status.
    int go(const Script& script);
    // After go, for a process that ends without tearing the run down: removes what this run made that
    // would outlive it (a reader game's own photo folder). What the engine holds in memory is left to
    // the system.
    void removeRunFolders() { eng_.files.dropRunPhotoDir(); }

private:
    int fail(int status, const std::string& message);
    int finish(TraceSinks& sinks, int status, std::string message, Session* session = nullptr);

    const Options& o_;
    Trace& trace_;
    PageViewer viewer_;
    engine::Host host_{kDesignSize};  // made before the engine and gone after it: textures free on a live renderer
    engine::Engine eng_{kDesignSize};
};

}  // namespace harness
