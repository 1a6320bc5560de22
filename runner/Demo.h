#pragma once
// --demo: the game plays itself from a shipped whole-game replay script, at real pace in the window
// (as fast as it goes headless), on a fresh temporary data dir so the player's own progress and photos
// stay as they are.
#include <string>

#include "runner/Options.h"
#include "runner/Script.h"

namespace runner {

class Demo {
public:
    // Chooses the script (--demo-script, else the shipped one) and, unless --data-dir names one, makes
    // a fresh data dir; both go into `o`. error() says what went wrong, if anything did.
    explicit Demo(Options& o);
    // Removes the temporary data dir with everything the demo wrote in it.
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    const std::string& error() const { return error_; }

    // What one process of a replay script plays: the lines before its first "# --- restart ---" (the
    // rest needs a new process), without screenshots, which would land in the working directory.
    static ParseResult parse(const std::string& text);

    // The whole-game script of the source tree this runner was built from.
    static std::string shippedScript();

private:
    std::string error_, script_, tempDir_;
};

}  // namespace runner
