#pragma once
// Level 3's places: the baby, her dress, her faces and closing eyes (inside the body) and the five
// things she is given. The scene builds from them; the layout export hands them to the generator.
#include <array>

#include "levels/dressup/DressUpLayout.h"

namespace birthday {

inline constexpr dressup::Placed kBody{"4 baby birthday scene/character/baby-body.png",
                                       dressup::frac(0.578323f, 0.49871f)};
inline constexpr dressup::Placed kDress{"4 baby birthday scene/character/dress.png",
                                        dressup::frac(0.590813f, 0.35496f)};
// Inside the body.
inline constexpr engine::Vec2 kFacePos{297.03128f, 386.34857f};
inline constexpr dressup::Placed kNormalFace{"4 baby birthday scene/character/normal.png", kFacePos};
inline constexpr dressup::Placed kHappyFace{"4 baby birthday scene/character/happy.png", kFacePos};
inline constexpr dressup::Placed kSadFace{"4 baby birthday scene/character/sad.png", kFacePos};
// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{460, 645, 180, 170};
inline constexpr dressup::Placed kEyes{"4 baby birthday scene/character/eye-close.png", {293.28128f, 491.34848f}};

// Cap, bib, cake and two toys. Before the first choice each picture 1 waits off-screen to the right,
// to be replaced.
inline constexpr std::array<dressup::Category, 5> kCategories{{
    {"4 baby birthday scene/birthday cap/%d.png", dressup::frac(0.559069f, 0.773189f), 11, 3, 1,
     dressup::frac(1.459147f, 0.731522f), 10},
    {"4 baby birthday scene/bibs/%d.png", dressup::frac(0.585611f, 0.382694f), 10, 2, 1,
     dressup::frac(1.459147f, 0.338944f), 10},
    {"4 baby birthday scene/birthday cake/%d.png", dressup::frac(0.585611f, 0.350077f), 11, 2, 1,
     dressup::frac(1.459147f, 0.281327f), 10},
    {"4 baby birthday scene/toy 1/%d.png", dressup::frac(0.298192f, 0.397667f), 2, 3, 1,
     dressup::frac(1.459147f, 0.349686f), 0},
    {"4 baby birthday scene/toys 2/%d.png", dressup::frac(0.850199f, 0.437699f), 15, 3, 1,
     dressup::frac(1.459147f, 0.404374f), 10},
}};

}  // namespace birthday
