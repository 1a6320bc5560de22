#pragma once
// Level 9's places that its pictures are drawn to: the bride's face, where the gowns are worn and where
// the bouquet is held. The layout export (tools/layout) hands them to the picture generator, so the gowns bring the
// bride's hands together at the bouquet.
#include "engine/core/Geometry.h"

namespace wedding {

// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{627, 915, 120, 120};
inline constexpr engine::Vec2 kDressPos{593.2806f, 393.01456f};
// In the bride's hands, in front of her gown.
inline constexpr engine::Vec2 kBouquetPos{687.0f, 548.0f};

}  // namespace wedding
