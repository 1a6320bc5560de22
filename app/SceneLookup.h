#pragma once
// Scenes by class name. The screens ask for "SelectionScene" or "PopUp" through this instead of
// including each other; the table that names every screen sits above them (shell/SceneTable.cpp) and
// defines these two functions, so the frame and the screens never include it.
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

// A new scene of the named class served by eng, or null for an unknown name.
engine::Scene* makeScene(engine::Engine& eng, const std::string& className);
// Every class name the table knows, in table order.
const std::vector<std::string>& sceneClassNames();
