#pragma once
// Level 10's places that its pictures are drawn to: the mother, the heart on her chest that the
// stethoscope listens at, and where the ECG wire lies while its pads are on her. The layout export
// (tools/layout) hands them to the picture generator, so the pads are drawn on her chest.
#include "app/Frac.h"
#include "engine/core/Geometry.h"

namespace checkup {

inline constexpr Frac kMotherPos{0.615535f, 0.494792f};
inline constexpr Frac kHeartChest{0.595345f, 0.477628f};
inline constexpr Frac kWireShown{0.494304f, 0.304074f};
// The mother's face (eyes, cheeks and mouth; world points), which the pink burst at the level's end
// keeps off: it bursts at the window centre, well below her chin.
inline constexpr engine::Rect kFaceArea{560, 900, 150, 105};

}  // namespace checkup
