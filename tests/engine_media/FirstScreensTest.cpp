#include <gtest/gtest.h>

#include <string>

#include "engine/render/FirstScreens.h"

using engine::FirstScreens;

// The build's list of each scene's first pictures: read back as written, and a corrupt line refuses
// the whole file (the game then reads nothing ahead) instead of reading ahead half a list.
TEST(FirstScreens, ReadsWhatItWritesAndRefusesCorruptLines) {
    FirstScreens list;
    list.add("Level", {"a/one.png", 960, 1280});
    list.add("Level", {"a/two.png", 10, 20});
    list.add("Menu", {"menu bg.png", 1, 1});
    std::string error;
    const auto back = FirstScreens::parse(list.text(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->of("Level"), list.of("Level"));
    EXPECT_EQ(back->of("Menu"), list.of("Menu")) << "a path may hold spaces";
    EXPECT_EQ(back->bytesOf("Level"), std::size_t(960 * 1280 * 4 + 10 * 20 * 4));
    EXPECT_TRUE(back->of("Unknown").empty());
    EXPECT_EQ(back->bytesOf("Unknown"), 0u);

    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"", true},
        {"\n\nLevel\ta.png\t1\t2\n\n", true},
        {"Level\ta.png\t1\t2", true},  // no newline at the end
        {"Level\ta.png\t1\n", false},
        {"Level\ta.png\t1\t2\t3\n", false},
        {"Level\ta.png\tone\t2\n", false},
        {"Level\ta.png\t-1\t2\n", false},
        {"Level\ta.png\t1\t99999999\n", false},
        {"\ta.png\t1\t2\n", false},
        {"Level\t\t1\t2\n", false},
        {"Level\ta.png\t1\t2\nbroken\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        error.clear();
        const auto parsed = FirstScreens::parse(c.text, error);
        EXPECT_EQ(parsed.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find("line "), std::string::npos) << error;
        }
    }
}
