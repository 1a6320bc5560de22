#pragma once
// The pictures of the screen that follows every level (the level-complete popup): the picture store
// keeps them over scene switches, and each level reads them ahead while it plays, so the touch that
// ends a level does not decode them.

namespace shared_pictures {

inline constexpr const char* kPopUpBackground = "others/bg.png";
inline constexpr const char* kPopUpBanner = "others/level-completed.png";
inline constexpr const char* kNextButton = "others/next.png";
inline constexpr const char* kStars[3] = {"others/star 1.png", "others/star 2.png", "others/star 3.png"};

inline constexpr const char* kPopUp[] = {kPopUpBackground, kPopUpBanner, kNextButton, kStars[0], kStars[1], kStars[2]};

}  // namespace shared_pictures
