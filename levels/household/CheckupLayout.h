#pragma once
// Level 10's places that its pictures are drawn to: the mother, the heart on her chest that the
// stethoscope listens at, and where the ECG wire lies while its pads are on her. The layout export
// (tools/layout) hands them to the picture generator, so the pads are drawn on her chest.
#include "app/Frac.h"

namespace checkup {

inline constexpr Frac kMotherPos{0.615535f, 0.494792f};
inline constexpr Frac kHeartChest{0.595345f, 0.477628f};
inline constexpr Frac kWireShown{0.494304f, 0.304074f};

}  // namespace checkup
