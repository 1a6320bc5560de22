/*
 * Asks for first-screen pictures level by level, from the invited level down to level 1, stopping
 * at the first level that would exceed the budget.
 */
#include "app/FirstScreensAhead.h"

#include <algorithm>
#include <unordered_set>

#include "app/Levels.h"
#include "engine/platform/Engine.h"

namespace first_screens_ahead {

void readScene(engine::Engine& eng, const std::string& scene) {
    for (const engine::FirstScreens::Picture& p : eng.firstScreens.of(scene)) eng.textures.readAhead(p.path, p.bytes());
}

int readLevels(engine::Engine& eng, int progress, std::size_t budget) {
    const int invited = std::clamp(progress, 1, kLevelCount);
    std::unordered_set<std::string> counted;
    std::size_t bytes = 0;
    int asked = 0;
    // The invited level, then the open ones before it, nearest first.
    for (int n = invited; n >= 1; --n) {
        const std::string scene = levelRow(n)->firstScene;
        std::size_t more = 0;
        for (const engine::FirstScreens::Picture& p : eng.firstScreens.of(scene))
            if (!counted.count(p.path)) more += p.bytes();
        // The invited level passes whatever its size. With a budget of 20 MB and levels adding 12,
        // 6 and 5 MB, two are read: 18 fits, 23 ends the walk. Pictures already counted add
        // nothing.
        if (asked > 0 && bytes + more > budget) break;
        for (const engine::FirstScreens::Picture& p : eng.firstScreens.of(scene)) counted.insert(p.path);
        bytes += more;
        readScene(eng, scene);
        ++asked;
    }
    return asked;
}

}  // namespace first_screens_ahead
