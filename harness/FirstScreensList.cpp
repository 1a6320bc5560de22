#include "harness/FirstScreensList.h"

#include <unordered_set>

#include "app/Levels.h"
#include "app/SceneLookup.h"
#include "harness/Paths.h"
#include "shell/FirstScreensFile.h"

namespace harness {
namespace {

// As many frames as the benchmark counts as a scene's entry.
constexpr int kEntryFrames = 4;

}  // namespace

std::vector<std::string> firstScreenScenes() {
    std::vector<std::string> scenes;
    for (const LevelRow& row : kLevelRows) scenes.emplace_back(row.firstScene);
    scenes.emplace_back("SelectionScene");
    return scenes;
}

engine::FirstScreens listFirstScreens(engine::Engine& eng, Session& session, const std::vector<std::string>& scenes,
                                      std::vector<std::string>& unknown) {
    engine::FirstScreens list;
    for (const std::string& name : scenes) {
        // A scene asks for most of its pictures as it is made.
        std::vector<std::string> asked;
        eng.textures.recordAsked(&asked);
        engine::Scene* scene = makeScene(eng, name);
        if (!scene) {
            eng.textures.recordAsked(nullptr);
            unknown.push_back(name);
            continue;
        }
        eng.stage.replaceScene(scene);
        eng.stage.endFrame();
        session.frames(kEntryFrames);
        eng.textures.recordAsked(nullptr);
        std::unordered_set<std::string> seen;
        for (const std::string& path : asked) {
            // Photos are the player's, not the pack's; they are read ahead by the wall that shows them.
            if (path.empty() || path.front() == '/' || !seen.insert(path).second) continue;
            const auto tex = eng.textures.get(path);
            if (tex->isPlaceholder()) continue;
            list.add(name, {path, tex->pixelWidth(), tex->pixelHeight()});
        }
    }
    return list;
}

bool readFirstScreens(engine::Engine& eng, const std::string& assets) {
    return shell::readFirstScreens(eng, firstScreensPath(assets));
}

}  // namespace harness
