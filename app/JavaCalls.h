#pragma once
// The game's requests to the Java side. Each is fire-and-forget: a missing class or method skips the
// call silently and the game carries on the same way.

namespace java {

// showChartBoostInterstital(placement): "main", "mid" or "quit".
void showInterstitial(const char* placement);
// setAdmobBannerVisibility("true").
void showBanner();
// showExitDialog().
void showExitDialog();
// The platform activity's openURL(address).
void openURL(const char* address);
// The privacy page of an account tag through openURL; tags outside 1 to 5 do nothing.
void openPrivacyPage(int tag);

}  // namespace java
