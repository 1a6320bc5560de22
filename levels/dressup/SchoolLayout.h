#pragma once
// Level 5's places: the girl, her faces and closing eyes (inside the body) and where she wears her
// clothes, hair, hair catch and shoes. The scene builds from them; the layout export hands them to the
// generator.
#include <array>

#include "levels/dressup/DressUpLayout.h"

namespace school {

inline constexpr dressup::Placed kBody{"6 little girl ready for school/character/body.png",
                                       dressup::frac(0.512271f, 0.430221f)};
// Inside the body.
inline constexpr engine::Vec2 kFacePos{128.26369f, 642.09845f};
inline constexpr dressup::Placed kNormalFace{"6 little girl ready for school/character/normal.png", kFacePos};
inline constexpr dressup::Placed kHappyFace{"6 little girl ready for school/character/happy.png", kFacePos};
// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{430, 835, 120, 110};
inline constexpr dressup::Placed kEyes{"6 little girl ready for school/character/eye-close.png",
                                       {128.34894f, 716.2666f}};

// Clothes, hair, hair catch, shoes; the bag cycles no pictures: its tool opens the packing panel.
inline constexpr std::array<dressup::Category, 5> kCategories{{
    {"6 little girl ready for school/clothes/%d.png", dressup::frac(0.54248f, 0.404699f), 10, 3, 0,
     dressup::frac(0.54248f, 0.404699f), 10},
    {"6 little girl ready for school/hairs/%d.png", dressup::frac(0.508625f, 0.624231f), 15, 3, 3,
     dressup::frac(0.508625f, 0.624231f), 10},
    {"6 little girl ready for school/hair catch/%d.png", dressup::frac(0.522153f, 0.80182f), 16, 2, 1,
     dressup::frac(1.503418f, 0.785362f), 12},
    {"6 little girl ready for school/shoes/%d.png", dressup::frac(0.523209f, 0.143371f), 10, 3, 1,
     dressup::frac(1.523209f, 0.143371f), 20},
    {nullptr, {}, 0, 0, dressup::kNoPicture, {}, 0},
}};

}  // namespace school
