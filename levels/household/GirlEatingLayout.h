#pragma once
// Level 6's places that more than the scene needs: the girl's face, which the layout export hands to the
// tests that check it is drawn there.
#include "engine/core/Geometry.h"

namespace girl_eating {

// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{360, 725, 105, 105};

}  // namespace girl_eating
