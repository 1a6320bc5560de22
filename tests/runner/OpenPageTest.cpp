// The desktop's way to show the game's own pages: a file URL of the page, and the system's opener
// started with that URL as its one argument, never through a shell.
#include "runner/OpenPage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

// The directory is percent-encoded byte by byte, so é, two bytes in UTF-8, becomes %C3%A9, while
// slashes stay. The # in the page must survive, since %23 would make the fragment part of the file
// name.
TEST(OpenPage, PageUrlEncodesThePathAndKeepsTheFragment) {
    struct Case {
        const char *dir, *page, *url;
    };
    const Case cases[] = {
        {"/usr/share/pebbletown/pages", "privacy.html", "file:///usr/share/pebbletown/pages/privacy.html"},
        {"/home/a b/pages", "about.html#more-games", "file:///home/a%20b/pages/about.html#more-games"},
        {"/tmp/x;y'z$(id)", "about.html", "file:///tmp/x%3By%27z%24%28id%29/about.html"},
        {"/tmp/\xc3\xa9t\xc3\xa9", "privacy.html", "file:///tmp/%C3%A9t%C3%A9/privacy.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(runner::pageUrl(c.dir, c.page), c.url) << c.dir;
}

TEST(OpenPage, TheTargetIsOneArgumentAndNoShellReadsIt) {
    const fs::path dir = fs::temp_directory_path() / ("pebble-open-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path opener = dir / "opener", out = dir / "args.txt", planted = dir / "planted";
    {
        // The scope closes the stream, so the script is completely written before it is started.
        std::ofstream s(opener);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    // Either the semicolon or the $(...) would create the planted file if a shell parsed this
    // text.
    const std::string target = "file:///a b/p.html; touch " + planted.string() + " $(touch " + planted.string() + ")";
    std::string why;
    ASSERT_TRUE(runner::startProgram(opener.string(), target, why)) << why;
    // Waits up to 200 * 25 ms = 5 s for the opener's output. The redirection creates the file
    // before printf fills it, hence the short extra sleep.
    for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // The script writes its argument count, then the first argument: 1 shows that the spaces did
    // not split the target.
    EXPECT_EQ(got.str(), "1\n" + target + "\n");
    EXPECT_FALSE(fs::exists(planted)) << "a shell read the target";
    fs::remove_all(dir);
}

TEST(OpenPage, AMissingOpenerIsSaid) {
    std::string why;
    EXPECT_FALSE(runner::startProgram("/nonexistent/pebble-opener", "file:///x.html", why));
    EXPECT_NE(why.find("pebble-opener"), std::string::npos) << why;
}
