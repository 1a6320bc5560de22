#pragma once
// Level 1's places that its pictures are drawn to: the baby, its face and closing eyes, and the hidden
// boxes on the head and the body that the sponge, the soap and the shower are tested against. The
// layout export (tools/layout) hands them to the picture generator, so the drawings meet the boxes.
#include "app/Frac.h"
#include "engine/core/Geometry.h"

namespace baby_spa {

// The baby, and its closing eyes in the body's own coordinates (points from its bottom-left corner).
inline constexpr Frac kBabyPos{0.550011f, 0.5875f};
inline constexpr engine::Vec2 kEyesClosedPos{260.63712f, 518.4455f};
inline constexpr Frac kFacePos{0.544577f, 0.689369f};
// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{425, 810, 180, 140};

// Hidden hit boxes on the head and the body.
struct HitArea {
    engine::Size size;
    Frac pos;  // centre
};
inline constexpr HitArea kHeadArea{{90, 60}, {0.549838f, 0.869838f}};
inline constexpr HitArea kBodyArea{{160, 160}, {0.558039f, 0.521078f}};

// The shower head, held by its anchor near its top right corner. Its children are placed in its own
// coordinates, as fractions of the window size: the spray area (where the water washes foam off, a
// "1.png" at that scale) and the water jet, turned by that many degrees from straight down.
inline constexpr engine::Vec2 kShowerAnchor{0.9f, 0.95f};
inline constexpr Frac kSprayAreaPos{0.932052f, 0.473882f};
inline constexpr float kSprayAreaScale = 8;
inline constexpr Frac kSprayPos{0.846177f, 0.4666f};
inline constexpr float kSprayRotation = -60;

}  // namespace baby_spa
