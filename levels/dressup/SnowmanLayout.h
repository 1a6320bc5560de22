#pragma once
// Level 4's places: the snowman, his faces and where he wears his cap, muffler and arms. The scene
// builds from them; the layout export hands them to the generator.
#include <array>

#include "levels/dressup/DressUpLayout.h"

namespace snowman {

inline constexpr dressup::Placed kBody{"4 snow man scene/character/body.png", dressup::frac(0.540593f, 0.616667f)};
// The faces are placed in the scene (world points), not inside the body.
inline constexpr engine::Vec2 kFacePos = dressup::frac(0.526541f, 0.733334f);
inline constexpr dressup::Placed kHappyFace{"4 snow man scene/character/happy.png", kFacePos};
inline constexpr dressup::Placed kSadFace{"4 snow man scene/character/sad.png", kFacePos};
// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{400, 864, 210, 150};

// Cap, muffler, arms. Only the arms are on show when the scene opens (picture 1 at z 0, whatever the
// counter says).
inline constexpr std::array<dressup::Category, 3> kCategories{{
    {"4 snow man scene/caps/%d.png", dressup::frac(0.53565f, 0.879439f), 11, 3, dressup::kNoPicture, {}, 0},
    {"4 snow man scene/necklace/%d.png", dressup::frac(0.554645f, 0.633334f), 11, 3, dressup::kNoPicture, {}, 0},
    {"4 snow man scene/hands/%d.png", dressup::frac(0.528103f, 0.683334f), 11, 3, 1,
     dressup::frac(0.528103f, 0.683334f), 0},
}};

}  // namespace snowman
