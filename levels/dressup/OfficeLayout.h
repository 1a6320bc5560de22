#pragma once
// Level 8's places: the woman, her face and closing eyes (inside the body) and where she wears her
// hair, clothes, coat, necklace and shoes. The scene builds from them; the layout export hands them to
// the generator.
#include <array>

#include "levels/dressup/DressUpLayout.h"

namespace office {

inline constexpr dressup::Placed kBody{"9 ready for office scene/character/body-.png",
                                       dressup::frac(0.525304f, 0.507174f)};
// Inside the body. All three faces show this one (clear) picture, off the body; the body draws the
// face itself. The closing eyes stay hidden.
inline constexpr dressup::Placed kFace{"10 wedding scene/character/eye-close-2.png", dressup::frac(1.347168f, 0.296952f)};
// The face (eyes, cheeks and mouth; world points): the star burst keeps its stars off it.
inline constexpr engine::Rect kFaceArea{440, 1020, 120, 120};
inline constexpr dressup::Placed kEyes{"9 ready for office scene/character/eye-close.png",
                                       dressup::frac(0.272686f, 0.769543f)};

inline constexpr std::array<dressup::Category, 5> kCategories{{
    {"9 ready for office scene/hairs/%d.png", dressup::frac(0.519054f, 0.834843f), 15, 3, 2,
     dressup::frac(0.519054f, 0.834843f), 10},
    {"9 ready for office scene/clothes/%d.png", dressup::frac(0.549787f, 0.541808f), 9, 3, 2,
     dressup::frac(0.549787f, 0.541808f), 10},
    {"9 ready for office scene/coats/%d.png", dressup::frac(0.515933f, 0.624425f), 10, 3, 1,
     dressup::frac(2.280762f, 0.210167f), 2},
    {"9 ready for office scene/necklace/%d.png", dressup::frac(0.515145f, 0.934127f), 16, 2, 1,
     dressup::frac(1.673209f, 0.575077f), 10},
    {"9 ready for office scene/shoes/%d.png", dressup::frac(0.502647f, 0.151053f), 10, 3, 1,
     dressup::frac(1.687271f, 0.64923f), 0},
}};

}  // namespace office
