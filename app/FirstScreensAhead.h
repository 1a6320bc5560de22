#pragma once
// Reads ahead, on the picture worker, the first screen of what a child is about to open, from the
// build's list (engine::FirstScreens): the screens shown before a scene ask for its pictures, so the
// tap that opens it finds them decoded and made ready a picture a frame. A level's first screen is
// 8 to 18 MB of pixels, so not every open level is read: the one the selection invites to (its icon
// pulses) always, then the other open levels nearest to it while they fit in kBudgetBytes with it.
#include <cstddef>
#include <string>

namespace engine {
struct Engine;
}

namespace first_screens_ahead {

inline constexpr std::size_t kBudgetBytes = std::size_t(20) << 20;

// The pictures of one scene's first screen.
void readScene(engine::Engine& eng, const std::string& scene);
// The levels the selection opens at this progress (levels 1 to progress are open; the progress is the
// one it invites to), within the budget (a budget of 0: the invited level alone). Returns how many
// levels were asked for.
int readLevels(engine::Engine& eng, int progress, std::size_t budget = kBudgetBytes);

}  // namespace first_screens_ahead
