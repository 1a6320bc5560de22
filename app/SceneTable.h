#pragma once
// Every screen of the game by class name: scenes ask for "SelectionScene" or "PopUp" here instead of
// including each other, and the runner's --start-scene uses the same table.
#include <string>
#include <vector>

#include "engine/scene/Layer.h"

// A new scene of the named class, or null for an unknown name.
engine::Scene* makeScene(const std::string& className);
const std::vector<std::string>& sceneClassNames();
