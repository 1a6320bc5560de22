#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <cstdio>

#include "engine/render/Png.h"
#include "engine/storage/Files.h"
#include "engine/storage/Settings.h"
#include "TestSupport.h"

using engine::Files;
using engine::Settings;
using media_test::LogCapture;
using media_test::readBytes;
using media_test::TempDir;
using media_test::writeBytes;

namespace {

// A settings text with a correct end line for `body` (which holds `count` key lines).
std::string withEnd(const std::string& body, int count) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", unsigned(libdeflate_crc32(0, body.data(), body.size())));
    return body + "end " + std::to_string(count) + " " + crc + "\n";
}

const std::string kHeader = "pebbletown-settings 1\n";

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(Settings, ValuesSurviveFlushAndReopen) {
    TempDir dir;
    Settings s;
    s.open(dir / "settings");
    EXPECT_EQ(s.getInt("level"), 0);
    EXPECT_FALSE(s.getBool("UserConsent"));
    EXPECT_FALSE(s.has("level"));
    s.setInt("level", 7);
    s.setInt("offset", -2147483647 - 1);
    s.setBool("UserConsent", true);
    EXPECT_TRUE(s.isDirty());
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(s.isDirty());

    Settings again;
    again.open(dir / "settings");
    EXPECT_EQ(again.getInt("level"), 7);
    EXPECT_EQ(again.getInt("offset"), -2147483647 - 1);
    EXPECT_TRUE(again.getBool("UserConsent"));
    EXPECT_EQ(again.getInt("missing", 5), 5);
    EXPECT_FALSE(again.isDirty());
}

TEST(Settings, ParseAcceptsOnlyCompleteFiles) {
    const std::string good = withEnd(kHeader + "UserConsent=true\nlevel=3\n", 2);
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"complete", good, true},
        {"no keys", withEnd(kHeader, 0), true},
        {"empty", "", false},
        {"header only", kHeader, false},
        {"cut inside the end line", good.substr(0, good.size() - 4), false},
        {"cut inside a key line", good.substr(0, kHeader.size() + 8), false},
        {"no final newline", good.substr(0, good.size() - 1), false},
        {"wrong count", withEnd(kHeader + "level=3\n", 2), false},
        {"checksum of other text",
         kHeader + "level=4\n" + withEnd(kHeader + "level=3\n", 1).substr(kHeader.size() + 8), false},
        {"text after the end line", good + "level=9\n", false},
        {"duplicate key", withEnd(kHeader + "level=3\nlevel=4\n", 2), false},
        {"not a number", withEnd(kHeader + "level=three\n", 1), false},
        {"explicit plus", withEnd(kHeader + "level=+3\n", 1), false},
        {"out of int range", withEnd(kHeader + "level=4294967296\n", 1), false},
        {"space in key", withEnd(kHeader + "my level=3\n", 1), false},
        {"no equals sign", withEnd(kHeader + "level\n", 1), false},
        {"other version", withEnd("pebbletown-settings 2\nlevel=3\n", 1), false},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::parse(c.text).has_value(), c.valid) << c.what;
    }
    const auto values = Settings::parse(good);
    ASSERT_TRUE(values);
    EXPECT_EQ(Settings::serialize(*values), good);
}

TEST(Settings, BadFileReadsAsDefaultsAndIsKeptAside) {
    const std::string good = Settings::serialize({{"UserConsent", "true"}, {"level", "6"}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "level=6\x01\x02 not a settings file"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"oversized", good + std::string(70 * 1024, '#')},
        {"bit flip", [&] { std::string b = good; b[b.find("=6") + 1] = '7'; return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "settings";
        writeBytes(path, c.bytes);
        LogCapture log;
        Settings s;
        s.open(path);
        EXPECT_EQ(s.getInt("level"), 0);
        EXPECT_FALSE(s.getBool("UserConsent"));
        EXPECT_TRUE(log.any(path)) << "the log line names the file";
        EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes);

        s.setInt("level", 1);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes) << "the kept file survives the next flush";
        Settings again;
        again.open(path);
        EXPECT_EQ(again.getInt("level"), 1);
    }
}

TEST(Settings, UnknownKeysAreKeptAndHarmless) {
    TempDir dir;
    const std::string path = dir / "settings";
    writeBytes(path, withEnd(kHeader + "futureFeature=12\nlevel=3\n", 2));
    Settings s;
    s.open(path);
    EXPECT_EQ(s.getInt("level"), 3);
    s.setInt("level", 4);
    ASSERT_TRUE(s.flush());
    const auto stored = Settings::parse(readBytes(path));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("futureFeature"), "12");
    EXPECT_EQ(stored->at("level"), "4");
}

TEST(Settings, FlushReplacesTheFileWholeAndLeavesNoTemporaries) {
    TempDir dir;
    const std::string path = dir / "settings";
    Settings s;
    s.open(path);
    s.setInt("level", 2);
    ASSERT_TRUE(s.flush());
    const ino_t first = inodeOf(path);

    s.setInt("level", 2);  // unchanged: nothing to write
    EXPECT_FALSE(s.isDirty());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(inodeOf(path), first);

    s.setInt("level", 3);
    ASSERT_TRUE(s.flush());
    EXPECT_NE(inodeOf(path), first) << "a new file renamed over the old one, not rewritten in place";
    EXPECT_EQ(dir.names(), std::vector<std::string>{"settings"});
}

TEST(Settings, FailedFlushKeepsOldFileAndValues) {
    TempDir dir;
    const std::string path = dir / "settings";
    Settings s;
    s.open(path);
    s.setInt("level", 2);
    ASSERT_TRUE(s.flush());
    const std::string before = readBytes(path);

    LogCapture log;
    s.setInt("level", 3);
    for (int i = 0; i < 200; ++i) s.setInt("padding" + std::to_string(i), 123456789);
    {
        media_test::FileSizeLimit full(before.size() + 16);
        EXPECT_FALSE(s.flush());
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"settings"});
    EXPECT_TRUE(log.any("cannot write"));
    EXPECT_EQ(s.getInt("level"), 3);
    EXPECT_TRUE(s.isDirty());
    ASSERT_TRUE(s.flush()) << "the next flush tries again";
    Settings again;
    again.open(path);
    EXPECT_EQ(again.getInt("level"), 3);
}

TEST(Settings, UnwritableDirectoryKeepsValuesInMemory) {
    TempDir dir;
    writeBytes(dir / "plainfile", "x");
    LogCapture log;
    Settings s;
    s.open(dir / "plainfile/settings");  // a "directory" that is a file: nothing can be created in it
    s.setInt("level", 5);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.getInt("level"), 5);
    EXPECT_TRUE(log.any("values kept in memory"));
}

TEST(Settings, ReportsSetsAndFlushes) {
    TempDir dir;
    std::vector<std::string> events;
    Settings s;
    s.setEventSink([&](const std::string& op, const std::string& k, const std::string& v) {
        events.push_back(op + " " + k + " " + v);
    });
    s.open(dir / "settings");
    s.setInt("level", 2);
    s.setBool("UserConsent", true);
    s.flush();
    EXPECT_EQ(events, (std::vector<std::string>{"set level 2", "set UserConsent true", "flush UserConsent true",
                                                "flush level 2"}));
}

TEST(Files, ResolveRefusesEscapes) {
    TempDir dir;
    Files files;
    files.setAssetRoot(dir / "assets");
    files.setWritableDir(dir / "data");
    LogCapture log;
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"others/home.png", dir / "assets/others/home.png"},
        {"1 mommy chackup/a b.png", dir / "assets/1 mommy chackup/a b.png"},
        {"..hidden/x.png", dir / "assets/..hidden/x.png"},
        {files.writablePath() + "level1.png", files.writablePath() + "level1.png"},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"../secret.png", std::nullopt},
        {"others/../../secret.png", std::nullopt},
        {"others/..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {files.writablePath() + "../settings", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(files.resolve(c.path), c.expected) << c.path;
}

TEST(Files, RelativePathFallsBackToWritableDirAndDirIsCreated) {
    TempDir dir;
    Files files;
    files.setAssetRoot(dir / "assets");
    files.setWritableDir(dir / "deep/er/data");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/er/data"));
    EXPECT_EQ(files.writablePath().back(), '/');
    writeBytes(files.writablePath() + "level2.png", "photo");
    writeBytes(dir / "assets/sounds/a.wav", "sound");
    EXPECT_EQ(files.resolve("level2.png"), files.writablePath() + "level2.png");
    EXPECT_EQ(files.readText("sounds/a.wav"), "sound");
    EXPECT_FALSE(files.readText("sounds/none.wav"));
    EXPECT_FALSE(Files::exists(dir / "deep")) << "a directory is not a file";
}

TEST(Files, ReportsWritesAndRemovalsInTheWritableDir) {
    TempDir dir;
    Files files;
    files.setWritableDir(dir / "data");
    std::vector<std::string> events;
    Files::setEventSink([&](const std::string& op, const std::string& rel) { events.push_back(op + " " + rel); });
    const std::string photo = files.writablePath() + "level3.png";
    ASSERT_TRUE(engine::writeFileAtomic(photo, {1, 2, 3}));
    ASSERT_TRUE(engine::writeFileAtomic(dir / "elsewhere.bin", {1}));
    EXPECT_TRUE(Files::remove(photo));
    EXPECT_FALSE(Files::remove(photo)) << "already gone";
    Files::setEventSink({});
    EXPECT_EQ(events, (std::vector<std::string>{"write level3.png", "remove level3.png"}));
}

TEST(Files, UnusableWritableDirLogsAndCarriesOn) {
    TempDir dir;
    writeBytes(dir / "plainfile", "x");
    LogCapture log;
    Files files;
    files.setWritableDir(dir / "plainfile/data");
    EXPECT_TRUE(log.any("cannot create writable directory"));
}

TEST(Settings, BadFileThatCannotBeKeptAsideIsNeverOverwritten) {
    TempDir dir;
    const std::string path = dir / "settings";
    writeBytes(path, "level=9 scribbled over");
    writeBytes(dir / "settings.corrupt/blocker", "x");  // a directory in the way of the kept copy
    LogCapture log;
    Settings s;
    s.open(path);
    EXPECT_EQ(s.getInt("level"), 0);
    s.setInt("level", 2);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(readBytes(path), "level=9 scribbled over");
    EXPECT_EQ(s.getInt("level"), 2) << "kept in memory";

    std::filesystem::remove_all(dir / "settings.corrupt");
    ASSERT_TRUE(s.flush()) << "once the bad file can be kept aside, the values are written";
    EXPECT_EQ(readBytes(path + ".corrupt"), "level=9 scribbled over");
    Settings again;
    again.open(path);
    EXPECT_EQ(again.getInt("level"), 2);
}
