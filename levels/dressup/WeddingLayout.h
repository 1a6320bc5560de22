#pragma once
// Level 9's places that its pictures are drawn to: the bride, her closing eyes (inside the body), her
// face, where she wears her hair, veil, gown and crown and where the bouquet is held. The scene builds
// from them; the layout export (tools/layout) hands them to the picture generator, so the gowns bring the
// bride's hands together at the bouquet and the hair and veil sit round her head.
#include <array>

#include "levels/dressup/DressUpLayout.h"

namespace wedding {

// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{627, 915, 120, 120};
inline constexpr engine::Vec2 kDressPos{593.2806f, 393.01456f};
// In the bride's hands, in front of her gown.
inline constexpr engine::Vec2 kBouquetPos{687.0f, 548.0f};

inline constexpr dressup::Placed kBody{"10 wedding scene/character/body.png", {533.0307f, 628.18256f}};
inline constexpr dressup::Placed kEyes{"10 wedding scene/character/eye-close.png", {588.78076f, 983.59845f}};

// Hair, back piece (veil), dress, crown, flower; item places are world points. The back piece (z 0) is
// drawn behind the body (z 1); the bouquet is held in the bride's hands, in front of her gown.
inline constexpr std::array<dressup::Category, 5> kCategories{{
    {"10 wedding scene/hair/%d.png", {687.03094f, 920.265f}, 15, 0, 3, {687.03094f, 920.265f}, 10},
    {"10 wedding scene/back/%d.png", {671.21606f, 880.34766f}, 0, 0, 1, dressup::frac(1.687271f, 0.64923f), 0},
    {"10 wedding scene/dresses/%d.png", kDressPos, 10, 0, 3, kDressPos, 10},
    {"10 wedding scene/crowns/%d.png", {689.7696f, 1104.0148f}, 16, 0, 1, dressup::frac(1.673209f, 0.575077f), 10},
    {"10 wedding scene/flowes/%d.png", kBouquetPos, 100, 0, 1, dressup::frac(1.280762f, 0.210167f), 2},
}};

}  // namespace wedding
