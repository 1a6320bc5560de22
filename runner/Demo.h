#pragma once
// --demo: the game plays itself through every level of the level table, at real pace in the window
// (as fast as it goes headless), on a fresh temporary data dir so the player's own progress and photos
// stay as they are. Its script is put together from the levels' play scripts (levels/play), one per row
// of the table, so a new level is in the demo as soon as it has a row and a play script.
#include <string>

#include "harness/Options.h"
#include "harness/Script.h"

namespace runner {

class Demo {
public:
    // Chooses the script (--demo-script, else the one put together from the level table) and, unless
    // --data-dir names one, makes a fresh data dir; both go into `o`. error() says what went wrong, if
    // anything did.
    explicit Demo(harness::Options& o);
    // Removes the temporary data dir with everything the demo wrote in it.
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    const std::string& error() const { return error_; }
    // The script put together from the level table; empty when --demo-script names a file instead.
    const std::string& composedScript() const { return composed_; }

    // What one process of a replay script plays: the lines before its first "# --- restart ---" (the
    // rest needs a new process), without screenshots, which would land in the working directory.
    static harness::ParseResult parse(const std::string& text);

    // The whole game from the consent screen: levels/play/start.txt, then for each row of the level
    // table its level<N>.txt and level_end.txt, from `playDir`. Empty, with `error` naming the file,
    // when one cannot be read.
    static std::string composeScript(const std::string& playDir, std::string& error);
    // The levels' play scripts: installed beside the pack, else the source tree's this runner was built
    // from, else levels/play under the working directory; empty when there are none.
    static std::string playDir();

private:
    std::string error_, composed_, tempDir_;
};

}  // namespace runner
