/*
 * Pins down how parseOptions turns a list of arguments into either a set of options or an error
 * text. An empty list shows the defaults, one long list sets many options at once, and a table of
 * bad lists must each leave the options empty and the error filled. Nothing is shared between the
 * tests.
 */
#include <gtest/gtest.h>

#include "harness/Options.h"

using harness::parseOptions;

TEST(Options, Defaults) {
    auto r = parseOptions({});
    ASSERT_TRUE(r.options);
    EXPECT_FALSE(r.options->headless);
    EXPECT_EQ(r.options->seed, 1u);
    // The window is sized to the display when it opens.
    EXPECT_EQ(r.options->surfaceSize(), (std::pair{0, 0}));
    EXPECT_FALSE(r.options->stretch);
    EXPECT_TRUE(r.options->logLevel.empty());
    EXPECT_EQ(r.options->renderer, "auto");
    EXPECT_TRUE(r.options->frameTimesPath.empty());
    // Headless runs open no window to take a size from, so a fixed size replaces the 0 by 0
    // placeholder.
    auto h = parseOptions({"--headless"});
    EXPECT_EQ(h.options->surfaceSize(), (std::pair{960, 1280}));
}

TEST(Options, ReadsEveryOption) {
    // Mixes both spellings, a value in the next argument and a value after '='. The lone "-" must
    // count as the value of --script, not as another option.
    auto r = parseOptions({"--headless", "--assets", "pack", "--data-dir=data", "--script", "-", "--trace", "t.jsonl",
                           "--frame-size", "480x640", "--seed", "42", "--set-setting", "level=4", "--set-setting",
                           "UserConsent=true", "--start-scene", "PopUp", "--monkey", "3000", "--monkey-seed=9",
                           "--draw-every-frame", "--stretch", "--fullscreen", "--log-level", "debug", "--check-assets=pack2",
                           "--allow-missing-assets", "--renderer", "software", "--frame-times=ft.txt"});
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.assets, "pack");
    EXPECT_EQ(o.dataDir, "data");
    EXPECT_EQ(o.scriptPath, "-");
    EXPECT_EQ(o.tracePath, "t.jsonl");
    EXPECT_EQ(o.surfaceSize(), (std::pair{480, 640}));
    EXPECT_EQ(o.seed, 42u);
    // A repeated --set-setting adds a pair instead of replacing the earlier one, in command-line
    // order. The count must hold before the pairs are indexed.
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"level", "4"}));
    EXPECT_EQ(o.settings[1], (std::pair<std::string, std::string>{"UserConsent", "true"}));
    EXPECT_EQ(o.startScene, "PopUp");
    EXPECT_EQ(o.monkeyEvents, 3000);
    EXPECT_EQ(o.monkeySeed, 9u);
    EXPECT_TRUE(o.drawEveryFrame);
    EXPECT_TRUE(o.stretch);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.logLevel, "debug");
    EXPECT_EQ(o.checkAssets, "pack2");
    EXPECT_TRUE(o.allowMissingAssets);
    EXPECT_EQ(o.renderer, "software");
    EXPECT_EQ(o.frameTimesPath, "ft.txt");
    EXPECT_EQ(parseOptions({"--renderer=gpu"}).options->renderer, "gpu");
}

TEST(Options, RejectsBadCommandLines) {
    // Frame sizes read as width then height, so 0x100 has a width of 0. A setting's value is not
    // free text: "four" is refused, though "4" and "true" pass above.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"stray"},
        {"--script"},
        {"--seed", "-1"},
        {"--seed", "12abc"},
        {"--frame-size", "960"},
        {"--frame-size", "0x100"},
        {"--frame-size", "100x99999"},
        {"--set-setting", "level"},
        {"--set-setting", "=4"},
        {"--set-setting", "level=four"},
        {"--set-setting", "bad key=1"},
        {"--set-setting", "level=99999999999"},
        {"--monkey", "many"},
        {"--headless=yes"},
        {"--data-dir="},
        {"--demo", "--script", "s.txt"},
        {"--script", "s.txt", "--demo-script", "d.txt"},
        {"--log-level", "loud"},
        {"--log-level"},
        {"--stretch=1"},
        {"--check-assets="},
        {"--renderer", "opengl"},
        {"--renderer"},
        {"--frame-times="},
    };
    for (const auto& args : cases) {
        auto r = parseOptions(args);
        // Several rows share a first argument, so this message narrows a failure to the option,
        // not the row. It also needs each row to hold at least one argument.
        EXPECT_FALSE(r.options) << args[0];
        EXPECT_FALSE(r.error.empty()) << args[0];
    }
}
