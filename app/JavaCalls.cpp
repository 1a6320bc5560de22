/*
 * Turns requests into static void calls through the Java bridge: three reach the game's activity
 * by way of callGame, while openURL, which openPrivacyPage also goes through, names the platform's
 * activity itself.
 */
#include "app/JavaCalls.h"

#include <optional>
#include <string>

#include "app/Links.h"
#include "engine/jni/JavaBridge.h"

namespace java {
namespace {

constexpr const char* kStringArg = "(Ljava/lang/String;)V";

// The signature has to match the argument: kStringArg goes with a string, "()V" with nullopt.
void callGame(const char* method, const char* sig, std::optional<std::string> arg) {
    engine::JavaBridge::callStaticVoid(links::kGameActivityClass, method, sig, arg);
}

}  // namespace

void showInterstitial(const char* placement) {
    callGame("showChartBoostInterstital", kStringArg, std::string(placement));
}

void showBanner() { callGame("setAdmobBannerVisibility", kStringArg, std::string("true")); }

void showExitDialog() { callGame("showExitDialog", "()V", std::nullopt); }

void openURL(const char* address) {
    engine::JavaBridge::callStaticVoid(links::kPlatformActivityClass, "openURL", kStringArg, std::string(address));
}

void openPrivacyPage(int tag) {
    if (const char* url = links::privacyPageUrl(tag)) openURL(url);
}

}  // namespace java
