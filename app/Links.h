#pragma once
// Every address the game opens and every Java class it calls, in one place.

namespace links {

// Privacy-policy pages, one per account tag 1 to 5 (entry 0 belongs to tag 1).
inline constexpr const char* kPrivacyPageUrls[5] = {
    "https://pebbletown.example/privacy/1",
    "https://pebbletown.example/privacy/2",
    "https://pebbletown.example/privacy/3",
    "https://pebbletown.example/privacy/4",
    "https://pebbletown.example/privacy/5",
};
// This game's store listing (rate us) and the maker's page on the store (more games).
inline constexpr const char* kStorePageUrl = "https://pebbletown.example/store/pebbletown";
inline constexpr const char* kDeveloperPageUrl = "https://pebbletown.example/store/developer";

// The privacy page of an account tag, or null for a tag outside 1 to 5.
constexpr const char* privacyPageUrl(int tag) {
    return tag >= 1 && tag <= 5 ? kPrivacyPageUrls[tag - 1] : nullptr;
}

// The game's own pages, shipped with it (pages/): where a computer or a browser shows each link.
inline constexpr const char* kPrivacyPage = "privacy.html";
inline constexpr const char* kMoreGamesPage = "about.html#more-games";
inline constexpr const char* kRateUsPage = "about.html#rate-us";

// The game's own activity (advertising, exit dialog) and the platform's activity (opening links).
inline constexpr const char* kGameActivityClass = "com/larkspur/pebbletown/PebbleTown";
inline constexpr const char* kPlatformActivityClass = "org/pebbleengine/lib/PebbleEngineActivity";

}  // namespace links
