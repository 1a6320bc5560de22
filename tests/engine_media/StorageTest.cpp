/*
 * Exercises the settings store and the file layer against real files in temporary directories. A
 * typical settings test writes exact bytes, opens them, checks the values read and the captured
 * log lines, changes a value, flushes, and then inspects the directory and what a fresh Settings
 * reads back. Input comes either from withEnd, which gives any body a matching checksum, or from
 * Settings::serialize text that is then damaged on purpose. The file tests cover path resolution,
 * event reports and the directory lock. That lock ties the two halves together: the caller asks
 * Files whether another game holds the directory and opens Settings read-only if so.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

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
    // Eight hex digits and the terminator need 9 bytes, so 16 leaves room.
    char crc[16];
    // The checksum covers the header and the key lines but not the end line. The zero padding
    // keeps it at eight digits, which the cases that cut or splice text by length rely on.
    std::snprintf(crc, sizeof crc, "%08x", unsigned(libdeflate_crc32(0, body.data(), body.size())));
    // `count` is not compared with `body`, so a case can pass a wrong count and still get a
    // matching checksum. A header plus "level=3\n" with count 1 becomes that body followed by "end
    // 1 " and eight digits.
    return body + "end " + std::to_string(count) + " " + crc + "\n";
}

// 22 bytes with its newline; cases use its size as the offset of the first key line.
const std::string kHeader = "pebbletown-settings 1\n";

// Settings opened from a file holding `bytes`, with the log lines the opening wrote.
struct SettingsOpenedFrom {
    // The member order matters: `path` is built from `dir`, and `log` must exist before the
    // constructor opens `settings`, or the messages of that opening are missed. Destruction runs
    // in reverse, so the directory outlives everything that uses it.
    TempDir dir;
    std::string path = dir / "settings";
    LogCapture log;
    Settings settings;
    explicit SettingsOpenedFrom(const std::string& bytes) {
        writeBytes(path, bytes);
        settings.open(path);
    }
};

// Tells a replaced file from one rewritten in place: a rename brings in another inode, while
// writing into the existing file keeps it. Returns 0 when stat fails, for instance because nothing
// is there.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(Settings, ValuesSurviveFlushAndReopen) {
    TempDir dir;
    Settings s;
    s.open(dir / "settings");
    // Reading an absent key gives 0 or false and does not create the key, which is why `has` is
    // still false afterwards.
    EXPECT_EQ(s.getInt("level"), 0);
    EXPECT_FALSE(s.getBool("UserConsent"));
    EXPECT_FALSE(s.has("level"));
    s.setInt("level", 7);
    // The smallest int, written as a subtraction because the literal 2147483648 does not fit in an
    // int.
    s.setInt("offset", -2147483647 - 1);
    s.setBool("UserConsent", true);
    EXPECT_TRUE(s.isDirty());
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(s.isDirty());

    // A separate object has nothing in memory, so these values can only have come from the file.
    Settings again;
    again.open(dir / "settings");
    EXPECT_EQ(again.getInt("level"), 7);
    EXPECT_EQ(again.getInt("offset"), -2147483647 - 1);
    EXPECT_TRUE(again.getBool("UserConsent"));
    EXPECT_EQ(again.getInt("missing", 5), 5);
    EXPECT_FALSE(again.isDirty());
}

TEST(Settings, ParseAcceptsOnlyCompleteFiles) {
    // The keys stand in the order the writer uses, upper case before lower case; the byte
    // comparison at the end of the test depends on it.
    const std::string good = withEnd(kHeader + "UserConsent=true\nlevel=3\n", 2);
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // Most bad cases differ from a valid file in one respect. Cutting 4 bytes off `good` takes the
    // newline and three checksum digits; header plus 8 bytes ends at "UserCons". For "checksum of
    // other text", header plus 8 skips "level=3\n" too, so the end line made for level 3 follows
    // level 4. The count, duplicate and key-syntax cases carry a matching checksum, so the refusal
    // cannot be put down to that. The binary case passes its length, 10, because it ends in zero
    // bytes that a plain C string would lose.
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
        // A value is any text: its shape matters only to the code that reads the key.
        {"not a number", withEnd(kHeader + "level=three\n", 1), true},
        {"explicit plus", withEnd(kHeader + "level=+3\n", 1), true},
        {"out of int range", withEnd(kHeader + "level=4294967296\n", 1), true},
        {"empty value", withEnd(kHeader + "level=\n", 1), true},
        {"space in key", withEnd(kHeader + "my level=3\n", 1), false},
        {"no equals sign", withEnd(kHeader + "level\n", 1), false},
        {"other version", withEnd("pebbletown-settings 2\nlevel=3\n", 1), false},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::parse(c.text).has_value(), c.valid) << c.what;
    }
    // The round trip has to give the same bytes, so the writer's header, key order, count and
    // checksum form all agree with what withEnd builds.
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
    // `good` is 62 bytes here, so half of it ends at "UserConse", inside the first key. The
    // duplicate case has a correct count and checksum, which leaves the repeated key as the only
    // reason to refuse it.
    const Case cases[] = {
        {"garbage", "level=6\x01\x02 not a settings file"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"oversized", good + std::string(70 * 1024, '#')},
        {"no end line", good.substr(0, good.find("end "))},
        {"duplicate key", withEnd(kHeader + "level=6\nlevel=7\n", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so a ".corrupt" file left by one case cannot satisfy the
        // check of the next.
        SettingsOpenedFrom f(c.bytes);
        const std::string& path = f.path;
        LogCapture& log = f.log;
        Settings& s = f.settings;
        EXPECT_EQ(s.getInt("level"), 0);
        EXPECT_FALSE(s.getBool("UserConsent"));
        EXPECT_TRUE(log.any(path)) << "the log line names the file";
        // The copy must equal the input byte for byte, including the oversized one: it is the
        // whole file that is kept, not the part that was read.
        EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes);

        // The first flush after a bad file puts a good one in its place. It must neither touch the
        // kept copy nor leave anything that the next open would refuse.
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
    // Checked with parse and not with open, because parse accepts only a complete file with a
    // matching count and checksum.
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
    // Remembered so that the two flushes below can be told apart: the one without changes must
    // leave this inode in place, the one with a change must not.
    const ino_t first = inodeOf(path);

    s.setInt("level", 2);  // unchanged: nothing to write
    EXPECT_FALSE(s.isDirty());
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(inodeOf(path), first);

    s.setInt("level", 3);
    ASSERT_TRUE(s.flush());
    EXPECT_NE(inodeOf(path), first) << "a new file renamed over the old one, not rewritten in place";
    auto names = dir.names();
    // Sorted so that the comparison does not depend on the order in which the directory is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings", "settings.bak"}));
    EXPECT_EQ(readBytes(path + ".bak"), readBytes(path)) << "the copy of the last good file";
}

TEST(Settings, FailedFlushKeepsOldFileAndValues) {
    TempDir dir;
    const std::string path = dir / "settings";
    Settings s;
    s.open(path);
    s.setInt("level", 2);
    ASSERT_TRUE(s.flush());
    const std::string before = readBytes(path);

    // Created after the successful flush, so the lines searched below belong to the failing one.
    LogCapture log;
    s.setInt("level", 3);
    // Makes the new text far larger than the old: the 200 lines take from 19 to 21 bytes each,
    // 4090 in total, such as "padding0=123456789\n".
    for (int i = 0; i < 200; ++i) s.setInt("padding" + std::to_string(i), 123456789);
    {
        media_test::FileSizeLimit full(before.size() + 16);
        EXPECT_FALSE(s.flush());
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(dir.names().size(), 2u) << "the file and its copy, no temporaries";
    EXPECT_TRUE(log.any("cannot write"));
    EXPECT_NE(s.unsavedReason(), "") << "what the player is told";
    EXPECT_EQ(s.getInt("level"), 3);
    // Staying dirty is what makes the retry write: a flush without changes returns true and writes
    // nothing, so clearing the flag on failure would lose the values silently.
    EXPECT_TRUE(s.isDirty());
    ASSERT_TRUE(s.flush()) << "the next flush tries again";
    EXPECT_EQ(s.unsavedReason(), "");
    Settings again;
    again.open(path);
    EXPECT_EQ(again.getInt("level"), 3);
}

// Uses a path that runs through a regular file instead of removing permissions, because root
// ignores permission bits and the flush would then succeed.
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
    // The sink holds a reference to `events`, which is therefore declared before `s` and outlives
    // it.
    s.setEventSink([&](const std::string& op, const std::string& k, const std::string& v) {
        events.push_back(op + " " + k + " " + v);
    });
    s.open(dir / "settings");
    s.setInt("level", 2);
    s.setBool("UserConsent", true);
    s.flush();
    // Set events follow the order of the calls, flush events the order of the keys. That is why
    // level is set first but flushed second.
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
    // None of these files exist, so resolve judges the path alone and an accepted name need not be
    // present. "..hidden" is fine because only a whole ".." component counts. Such a component is
    // refused even in "others/..", which would not leave the asset root. An absolute path passes
    // only below the writable directory, and that prefix does not excuse a ".." after it.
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
    // Several levels were missing, so setWritableDir has to create the parents as well.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "deep/er/data"));
    // Callers append file names straight to this path; without the final slash "data" and
    // "level2.png" would run together.
    EXPECT_EQ(files.writablePath().back(), '/');
    writeBytes(files.writablePath() + "level2.png", "photo");
    writeBytes(dir / "assets/sounds/a.wav", "sound");
    // The photo exists only in the writable directory, so the relative name resolves there. A name
    // found in neither place resolves below the asset root, as the previous test shows.
    EXPECT_EQ(files.resolve("level2.png"), files.writablePath() + "level2.png");
    EXPECT_EQ(files.readText("sounds/a.wav", 100), "sound");
    EXPECT_FALSE(files.readText("sounds/none.wav", 100));
    EXPECT_FALSE(Files::exists(dir / "deep")) << "a directory is not a file";
}

TEST(Files, ReportsWritesAndRemovalsInTheWritableDir) {
    TempDir dir;
    Files files;
    files.setWritableDir(dir / "data");
    std::vector<std::string> events;
    // The sink is static, so it is shared by all Files objects and outlives this test unless it is
    // cleared.
    Files::setEventSink([&](const std::string& op, const std::string& rel) { events.push_back(op + " " + rel); });
    const std::string photo = files.writablePath() + "level3.png";
    ASSERT_TRUE(engine::writeFileAtomic(photo, {1, 2, 3}));
    // Outside the writable directory, so it must succeed without being reported; the failed second
    // removal below adds no event either.
    ASSERT_TRUE(engine::writeFileAtomic(dir / "elsewhere.bin", {1}));
    EXPECT_TRUE(Files::remove(photo));
    EXPECT_FALSE(Files::remove(photo)) << "already gone";
    // Must happen before `events` goes out of scope, or a write in a later test would call a
    // lambda that refers to a destroyed vector.
    Files::setEventSink({});
    EXPECT_EQ(events, (std::vector<std::string>{"write level3.png", "remove level3.png"}));
}

TEST(Files, UnusableWritableDirLogsAndCarriesOn) {
    TempDir dir;
    writeBytes(dir / "plainfile", "x");
    LogCapture log;
    Files files;
    // The parent is a regular file, so the directory cannot be made. The call reports this in the
    // log and returns normally.
    files.setWritableDir(dir / "plainfile/data");
    EXPECT_TRUE(log.any("cannot create writable directory"));
}

TEST(Settings, EntriesInTheWayOfTheKeptFilesMoveUpWithTheirContent) {
    TempDir dir;
    const std::string path = dir / "settings";
    writeBytes(path, "level=9 scribbled over");
    writeBytes(dir / "settings.corrupt/kept", "x");  // a directory where the kept copy goes
    LogCapture log;
    Settings s;
    s.open(path);
    EXPECT_EQ(s.getInt("level"), 0);
    s.setInt("level", 2);
    ASSERT_TRUE(s.flush());
    // The bad file gets the plain ".corrupt" name and the directory that was there moves to
    // ".corrupt.1". It holds a file, so a rename could not simply replace it.
    EXPECT_EQ(readBytes(path + ".corrupt"), "level=9 scribbled over");
    EXPECT_EQ(readBytes(dir / "settings.corrupt.1/kept"), "x") << "moved up as it is";
    Settings again;
    again.open(path);
    EXPECT_EQ(again.getInt("level"), 2);
}

// Files a person or a later version of the game may leave: each keeps every value the game can read,
// with a log line where something was off, and the file is kept aside only when it held something
// this game could not take.
TEST(Settings, FilesThatParseKeepTheirProgress) {
    const std::string good = Settings::serialize({{"UserConsent", "true"}, {"level", "7"}});
    // Changes the first occurrence only. `from` must occur in `text`: otherwise find returns npos
    // and replace throws std::out_of_range.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
        int level;
        bool consent;
        const char* logged;  // nullptr: no log line at all
        bool keptAside;      // the original goes to ".corrupt" before the next write replaces it
    };
    // The cases built with withEnd have a matching checksum; those built with `replaced` keep the
    // old end line, so their checksum no longer fits, yet their values are still used. A wrong
    // shape affects one key only: "level=seven" reads as 0 while UserConsent stays true, and
    // "UserConsent=yes" reads as false while level stays 7.
    const Case cases[] = {
        {"unknown key with a text value", withEnd(kHeader + "UserConsent=true\nlevel=7\nnickname=Ana B.\n", 3), 7,
         true, nullptr, false},
        {"unknown key with an empty value", withEnd(kHeader + "UserConsent=true\nextra=\nlevel=7\n", 3), 7, true,
         nullptr, false},
        {"unknown key with a list value", withEnd(kHeader + "UserConsent=true\nlevel=7\nz={1,2}\n", 3), 7, true,
         nullptr, false},
        {"value edited by hand", replaced(good, "level=7", "level=9"), 9, true, "checksum does not match", false},
        {"line removed by hand", replaced(good, "UserConsent=true\n", ""), 7, false, "checksum does not match",
         false},
        {"end line scribbled", replaced(good, good.substr(good.find("end ")), "end of file\n"), 7, true,
         "checksum does not match", false},
        {"known key of the wrong shape", withEnd(kHeader + "UserConsent=true\nlevel=seven\n", 2), 0, true,
         "'level'", true},
        {"known flag of the wrong shape", withEnd(kHeader + "UserConsent=yes\nlevel=7\n", 2), 7, false,
         "'UserConsent'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsOpenedFrom f(c.bytes);
        const std::string& path = f.path;
        LogCapture& log = f.log;
        Settings& s = f.settings;
        EXPECT_EQ(s.getInt("level"), c.level);
        EXPECT_EQ(s.getBool("UserConsent"), c.consent);
        if (c.logged) {
            EXPECT_TRUE(log.any(c.logged) && log.any(path)) << "the log line names the file and the fault";
        } else {
            // The message is evaluated only when the expectation fails, that is when there is a
            // line, so front() is not called on an empty list.
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        }
        EXPECT_EQ(readBytes(path), c.bytes) << "reading never changes the file";

        // One more than what was read is a real change, so the flush has to write. For
        // "level=seven" the value read is 0 and 1 is stored.
        s.setInt("level", c.level + 1);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(Files::exists(path + ".corrupt"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes);
        }
        const auto stored = Settings::parse(readBytes(path));
        ASSERT_TRUE(stored) << "the next write is a complete file";
        EXPECT_EQ(stored->at("level"), std::to_string(c.level + 1));
        // read is more lenient than parse: it also returns values when the checksum does not
        // match, which the hand-edited cases need here.
        const auto original = Settings::read(c.bytes);
        ASSERT_TRUE(original);
        for (const auto& [key, value] : original->values) {
            // The two known keys are left out because level was just changed and either may have
            // had an unusable value.
            if (key != "level" && key != "UserConsent") {
                EXPECT_EQ(stored->at(key), value) << "unknown keys are kept";
            }
        }
    }
}

TEST(Settings, TheLastFewBadFilesAreKept) {
    TempDir dir;
    const std::string path = dir / "settings";
    LogCapture log;
    // Two more bad files than are kept, so the oldest two must drop out: "scribble 0" and
    // "scribble 1" are gone and the highest numbered copy holds "scribble 2".
    const int runs = Settings::kKeptBadFiles + 2;
    for (int run = 0; run < runs; ++run) {
        writeBytes(path, "scribble " + std::to_string(run));
        Settings s;
        s.open(path);
        s.setInt("level", run);
        ASSERT_TRUE(s.flush());
    }
    // Newest first: ".corrupt" is the last bad file, ".corrupt.1" the one before, and so on.
    for (int n = 0; n < Settings::kKeptBadFiles; ++n) {
        const std::string name = path + ".corrupt" + (n ? "." + std::to_string(n) : "");
        EXPECT_EQ(readBytes(name), "scribble " + std::to_string(runs - 1 - n)) << name;
    }
    EXPECT_FALSE(Files::exists(path + ".corrupt." + std::to_string(Settings::kKeptBadFiles)));
    EXPECT_EQ(dir.names().size(), std::size_t(Settings::kKeptBadFiles + 2)) << "and the file and its copy";
}

// Whatever the values, flush never leaves a file that open() would refuse.
TEST(Settings, WriterNeverWritesWhatItsReaderRefuses) {
    TempDir dir;
    const std::string path = dir / "settings";
    // A file just under the limit, nearly all of it keys of a later version.
    std::map<std::string, std::string> values{{"level", "4"}, {"UserConsent", "true"}};
    // Stops within 200 bytes of the limit. An entry adds only about 50 bytes ("later0=", forty x
    // and a newline make 48), so the last one cannot overshoot and the file is still accepted by
    // open.
    for (int i = 0; Settings::serialize(values).size() < Settings::kMaxFileSize - 200; ++i)
        values["later" + std::to_string(i)] = std::string(40, 'x');
    writeBytes(path, Settings::serialize(values));
    LogCapture log;
    Settings s;
    s.open(path);
    s.markUsed("UserConsent");  // used by the program, though not in this run
    ASSERT_EQ(s.getInt("level"), 4);
    ASSERT_TRUE(log.lines.empty());
    // The lines are 15 or 16 bytes, 310 in total. That is more than the 200 bytes that were left
    // at most, so something has to be dropped.
    for (int i = 0; i < 20; ++i) s.setInt("grown" + std::to_string(i), 1000000 + i);  // now past the limit
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(log.any("dropped"));
    // What survives has been read (level), marked as used (UserConsent) or set (grown19); only
    // keys this run never touched give way.
    const auto stored = Settings::parse(readBytes(path));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("level"), "4");
    EXPECT_EQ(stored->at("UserConsent"), "true");
    EXPECT_EQ(stored->at("grown19"), "1000019");
    EXPECT_EQ(stored->count("later0"), 0u) << "keys this game does not use go first";

    // Keys the game itself uses that cannot fit: nothing is written, the last good file stays.
    const std::string before = readBytes(path);
    // These lines take at least 57 bytes each, over 114000 together, and all belong to keys the
    // program has set, so dropping unknown keys cannot make room.
    for (int i = 0; i < 2000; ++i) s.setInt("own" + std::string(50, 'k') + std::to_string(i), i);
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(log.any("not writing"));
    // The flush is all or nothing: values that do not fit leave the file as it was, not a
    // shortened version of it.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(s.getInt("own" + std::string(50, 'k') + "1999"), 1999) << "kept in memory";
}

// A second game on the same data directory sees the first one's lock: it reads the progress, never
// writes it and never removes the first one's temporary files.
TEST(Settings, SecondGameOnADataDirKeepsItsSettingsInMemory) {
    TempDir dir;
    const std::string data = dir / "data";
    // Held by pointer so that the test can end the first game midway; destroying its Files
    // releases the lock.
    auto first = std::make_unique<Files>();
    first->setWritableDir(data);
    ASSERT_FALSE(first->usedByAnotherGame());
    Settings firstSettings;
    firstSettings.open(first->writablePath() + "settings.txt");
    firstSettings.setInt("level", 2);
    ASSERT_TRUE(firstSettings.flush());
    const std::string stored = readBytes(first->writablePath() + "settings.txt");
    const std::string photoInProgress = first->writablePath() + "level2.png.tmpAbc123";
    writeBytes(photoInProgress, "half a photo");

    LogCapture log;
    Files second;
    second.setWritableDir(data);
    EXPECT_TRUE(second.usedByAnotherGame());
    EXPECT_TRUE(log.any("another game"));
    // An owner's setWritableDir removes such leftovers, as `next` does at the end of this test. A
    // reader must not, since the first game may still be writing the file.
    EXPECT_TRUE(Files::exists(photoInProgress));
    Settings secondSettings;
    // Settings is told its access by the caller; the answer of usedByAnotherGame has to be passed
    // on as ReadOnly.
    secondSettings.open(second.writablePath() + "settings.txt", Settings::Access::ReadOnly);
    EXPECT_EQ(secondSettings.getInt("level"), 2);
    secondSettings.setInt("level", 1);
    EXPECT_FALSE(secondSettings.flush()) << "the values could not be written";
    EXPECT_EQ(secondSettings.getInt("level"), 1);
    EXPECT_EQ(readBytes(first->writablePath() + "settings.txt"), stored);

    // A bad file is not moved aside by the game that does not own it either.
    writeBytes(first->writablePath() + "settings.txt", "scribble");
    Settings third;
    third.open(second.writablePath() + "settings.txt", Settings::Access::ReadOnly);
    EXPECT_EQ(readBytes(first->writablePath() + "settings.txt"), "scribble");

    // Once the first game is gone the next one owns the directory and tidies it.
    first.reset();
    Files next;
    next.setWritableDir(data);
    EXPECT_FALSE(next.usedByAnotherGame());
    EXPECT_FALSE(Files::exists(photoInProgress));
}

namespace {

// Three entries that upset plain file calls in different ways: creating a file through a dangling
// link creates its target, a rename cannot put a file over a directory, and opening a FIFO for
// reading can block until a writer appears.
enum class Trap { DanglingLink, Directory, Fifo };

// Leaves something that is not a settings file at `at`. A dangling link points at "written-through"
// beside it, which appears only if the store follows the link.
void buildTrap(Trap trap, const std::string& at) {
    switch (trap) {
    case Trap::DanglingLink:
        // A relative target is looked up from the link's own directory. ASSERT in a helper returns
        // from the helper only, so the calling test carries on after a failure here.
        ASSERT_EQ(::symlink("written-through", at.c_str()), 0);
        break;
    case Trap::Directory:
        // The file inside keeps the directory from being empty, so it cannot be removed by a plain
        // rmdir.
        writeBytes(at + "/inside", "x");
        break;
    case Trap::Fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        break;
    }
}

// The newest copy has no number: 0 gives ".corrupt", 1 gives ".corrupt.1".
std::string keptName(const std::string& path, int n) {
    return path + ".corrupt" + (n ? "." + std::to_string(n) : "");
}

}  // namespace

// Whatever lies where the store keeps its file or its bad copies (a dangling link, a directory, a FIFO),
// this run and every later run that finds a bad file again still save.
TEST(Settings, EntriesOfAnyKindNeverStopTheNextSave) {
    const std::pair<Trap, const char*> traps[] = {
        {Trap::DanglingLink, "dangling link"}, {Trap::Directory, "directory"}, {Trap::Fifo, "FIFO"}};
    for (const auto& [trap, trapName] : traps) {
        for (const bool atEveryKeptName : {false, true}) {
            SCOPED_TRACE(std::string(trapName) + (atEveryKeptName ? " at every .corrupt name" : " at settings.txt"));
            TempDir dir;
            const std::string path = dir / "settings.txt";
            if (atEveryKeptName) {
                writeBytes(path, "scribble 0");
                // Occupies all the names a kept file may take, so no free slot is left to move the
                // traps into.
                for (int n = 0; n < Settings::kKeptBadFiles; ++n) buildTrap(trap, keptName(path, n));
            } else {
                buildTrap(trap, path);
            }
            LogCapture log;
            for (int run = 0; run < Settings::kKeptBadFiles + 2; ++run) {
                // Run 0 meets what was laid out above. By run 1 the first flush has put a regular
                // file at `path`, so this write replaces its content and does not go through a
                // link or into a FIFO.
                if (run > 0) writeBytes(path, "scribble " + std::to_string(run));
                Settings s;
                s.open(path);
                s.setInt("level", 10 + run);
                ASSERT_TRUE(s.flush()) << "run " << run;
                EXPECT_EQ(s.unsavedReason(), "");
                Settings again;
                again.open(path);
                EXPECT_EQ(again.getInt("level"), 10 + run) << "run " << run;
            }
            EXPECT_EQ(readBytes(keptName(path, 0)), "scribble " + std::to_string(Settings::kKeptBadFiles + 1))
                << "the last bad file is kept";
            // existsAsAnything is needed because exists says no to a directory, and here no entry
            // of any sort may have appeared.
            EXPECT_FALSE(Files::existsAsAnything(dir / "written-through")) << "a link is never followed";
        }
    }
}

// A file whose checksum does not match is a hand edit only while the keys the game reads are spelled
// right and of their kind; otherwise it is damage, kept aside, and the last good copy is read.
TEST(Settings, DamageIsNotMistakenForAHandEdit) {
    // With this list open can compare spelling and shape at once. "muted" is known but absent from
    // `good`, so a missing known key does not count as damage.
    const Settings::KnownKeys known{
        {"level", Settings::Kind::Int}, {"UserConsent", Settings::Kind::Bool}, {"muted", Settings::Kind::Bool}};
    const std::string good = Settings::serialize({{"UserConsent", "true"}, {"level", "4"}});
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    auto crlf = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool backup;      // a good copy of the file that had level=4 is there
        int level;        // what the game reads
        bool keptAside;   // the file goes to ".corrupt"
        const char* logged;
    };
    // The level read shows its source: 4 in the damaged cases is the backup, 9 is the edited file,
    // 0 is the defaults. A key one slip away from a known one (a letter changed, dropped, added or
    // swapped with its neighbour) means damage, while "nickname" resembles none and passes as an
    // edit. The last case logs nothing, so CRLF line ends and a byte order mark have to be
    // discounted before the checksum is compared.
    const Case cases[] = {
        {"one bit flipped in a key", replaced(good, "level", "mevel"), true, 4, true, "looks like a damaged 'level'"},
        {"a key with a letter changed", replaced(good, "level", "levek"), true, 4, true, "damaged"},
        {"a key with a letter dropped", replaced(good, "level", "levl"), true, 4, true, "damaged"},
        {"a key with a letter added", replaced(good, "UserConsent", "UserConsents"), true, 4, true, "damaged"},
        {"a key with two letters swapped", replaced(good, "level", "elvel"), true, 4, true, "damaged"},
        {"a known value of the wrong shape", replaced(good, "level=4", "level=t"), true, 4, true, "'level' holds 't'"},
        {"a known flag of the wrong shape", replaced(good, "=true", "=trte"), true, 4, true, "'UserConsent'"},
        {"cut short", good.substr(0, good.size() - 5), true, 4, true, "last good copy"},
        {"damaged, no copy", replaced(good, "level", "mevel"), false, 0, true, "using defaults"},
        {"a value edited by hand", replaced(good, "level=4", "level=9"), true, 9, false, "changed by hand"},
        {"a key added by hand", replaced(good, "level=4\n", "level=4\nnickname=Ana\n"), true, 4, false,
         "changed by hand"},
        {"edited with CRLF line ends", crlf(replaced(good, "level=4", "level=9")), true, 9, false, "changed by hand"},
        {"edited with a byte order mark", "\xEF\xBB\xBF" + replaced(good, "level=4", "level=9"), true, 9, false,
         "changed by hand"},
        {"saved again with CRLF and a byte order mark", "\xEF\xBB\xBF" + crlf(good), true, 4, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "settings.txt";
        // Always the undamaged text with level 4, whatever the case does to the main file.
        if (c.backup) writeBytes(path + ".bak", good);
        writeBytes(path, c.bytes);
        LogCapture log;
        Settings s;
        s.open(path, Settings::Access::ReadWrite, known);
        EXPECT_EQ(s.getInt("level"), c.level);
        if (c.logged) {
            EXPECT_TRUE(log.any(c.logged)) << (log.lines.empty() ? "" : log.lines.front());
        } else {
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        }
        EXPECT_EQ(Files::exists(path + ".corrupt"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(readBytes(path + ".corrupt"), c.bytes) << "the whole file is kept";
        }
        // Changes a key other than level, so the flush writes level just as it was read, whether
        // from the file, the copy or the defaults.
        s.setBool("muted", true);
        ASSERT_TRUE(s.flush());
        Settings again;
        again.open(path, Settings::Access::ReadWrite, known);
        EXPECT_EQ(again.getInt("level"), c.level) << "the next run reads what this one read";
        EXPECT_EQ(readBytes(path + ".bak"), readBytes(path)) << "each flush keeps the copy";
    }
}

// The way progress was lost for good: a dangling link as the settings file, then a hand edit saved
// with CRLF line ends. Both runs read what they should and save.
TEST(Settings, ADanglingLinkThenACrlfHandEditBothSave) {
    TempDir dir;
    const std::string path = dir / "settings.txt";
    // Nothing named "gone" exists, so the link dangles.
    ASSERT_EQ(::symlink("gone", path.c_str()), 0);
    LogCapture log;
    {
        Settings s;
        s.open(path);
        s.setInt("level", 3);
        ASSERT_TRUE(s.flush());
    }
    std::string edited = readBytes(path);
    // Replaces 7 characters with 7 and leaves the end line alone, so the checksum still belongs to
    // level 3.
    edited.replace(edited.find("level=3"), 7, "level=6");
    std::string withCrlf;
    for (char c : edited) withCrlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeBytes(path, withCrlf);
    Settings s;
    // The known keys are passed so that the file goes through the damage check and has to come out
    // as a hand edit.
    s.open(path, Settings::Access::ReadWrite, {{"level", Settings::Kind::Int}});
    EXPECT_EQ(s.getInt("level"), 6);
    s.setInt("level", 7);
    ASSERT_TRUE(s.flush());
    Settings again;
    again.open(path);
    EXPECT_EQ(again.getInt("level"), 7);
}

namespace {

// What a game that could not take the lock must do: read the progress, write nothing shared, and say
// why; its photos go to a folder of its own that it removes at its end.
void expectAReader(const std::string& data, const std::string& why) {
    // Expects level 4 to be stored in `data` already and the lock to be unobtainable; the caller
    // arranges both.
    SCOPED_TRACE(why);
    const std::string stored = readBytes(data + "/settings.txt");
    writeBytes(data + "/level2.png.tmpAbc123", "half a photo of a dead owner");
    // Declared outside the block because the folder is checked again once Files, which removes it,
    // has been destroyed.
    std::string runPhotos;
    {
        LogCapture log;
        Files files;
        files.setWritableDir(data);
        EXPECT_TRUE(files.usedByAnotherGame());
        EXPECT_NE(files.readerNote(), "") << "the note the player sees";
        Settings s;
        s.open(files.writablePath() + "settings.txt", Settings::Access::ReadOnly);
        EXPECT_EQ(s.getInt("level"), 4);
        s.setInt("level", 2);
        EXPECT_FALSE(s.flush());
        runPhotos = files.photoDir();
        ASSERT_NE(runPhotos, "");
        EXPECT_NE(runPhotos, files.writablePath()) << "photos are not written into the shared folder";
        // An absolute path outside the asset root, so resolve has to accept the run's own folder
        // as well.
        EXPECT_TRUE(files.resolve(runPhotos + "level1.png")) << "the wall reads them";
        ASSERT_TRUE(engine::writeFileAtomic(runPhotos + "level1.png", {1, 2, 3}));
    }
    EXPECT_EQ(readBytes(data + "/settings.txt"), stored);
    EXPECT_TRUE(Files::exists(data + "/level2.png.tmpAbc123")) << "only an owner tidies";
    EXPECT_FALSE(Files::exists(data + "/level1.png"));
    EXPECT_FALSE(Files::existsAsAnything(runPhotos)) << "the run's own folder goes with it";
    // Readers leave this file behind, so it is removed here to leave the folder as it was for the
    // next call.
    std::remove((data + "/level2.png.tmpAbc123").c_str());
}

// Leaves a folder with level 4 stored and nobody holding it: `files` is destroyed on return, which
// frees the lock.
void storeLevel4(const std::string& data) {
    Files files;
    files.setWritableDir(data);
    Settings s;
    s.open(files.writablePath() + "settings.txt");
    s.setInt("level", 4);
    ASSERT_TRUE(s.flush());
}

}  // namespace

// Any lock that cannot be taken makes the game a reader, not an owner that writes unlocked.
TEST(Files, ALockThatCannotBeTakenMakesAReader) {
    TempDir dir;
    const std::string data = dir / "data";
    storeLevel4(data);
    const std::string lock = data + "/" + engine::DirLock::kFileName;

    // Clears the name of the lock so that the entries below can take its place; each is removed
    // again before the next is made.
    std::remove(lock.c_str());
    writeBytes(lock + "/inside", "x");
    expectAReader(data, "a directory at the lock's path");
    std::filesystem::remove_all(lock);

    ASSERT_EQ(::symlink("nowhere", lock.c_str()), 0);
    expectAReader(data, "a dangling link at the lock's path");
    std::remove(lock.c_str());

    ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
    expectAReader(data, "a FIFO at the lock's path");
    std::remove(lock.c_str());

    // A lock another user (root, an earlier run as root) left: this game may not open it.
    writeBytes(lock, "");
    // Mode 0 keeps an ordinary user from opening the file but does not stop root, so root needs
    // the other branch.
    if (::geteuid() != 0) {
        ::chmod(lock.c_str(), 0);
        expectAReader(data, "a lock file this user cannot open");
    } else {
        // Root opens anything; the game runs as another user in a child, in a folder it may write.
        ::chmod(dir.path().c_str(), 0755);
        // A sibling of `data` in the same temporary directory, opened to everyone below so that
        // only the ownership of the lock file stands in the way of the child.
        const std::string own = data + "/../owned-by-nobody";
        std::filesystem::create_directories(own);
        writeBytes(own + "/settings.txt", readBytes(data + "/settings.txt"));
        writeBytes(own + "/" + engine::DirLock::kFileName, "");  // root's, 0644
        ::chmod(own.c_str(), 0777);
        ::chmod((own + "/settings.txt").c_str(), 0666);
        // Changing the user cannot be undone in this process, so a child does it and reports
        // through its exit status.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The group goes first, because without root's user id the process may no longer
            // change it. Status 3 tells a failed switch from a failed expectation, which gives 1.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // The child then leaves through _exit, which runs no destructors: otherwise its copy
            // of `dir` would delete the directory the parent still uses, and the child would go on
            // to run the remaining tests.
            expectAReader(own, "a root-owned lock");
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed: " << status;
    }
}

// Three games at once on one folder: one owns it, the other two read, and only the owner's progress
// is stored.
TEST(Files, ThreeGamesAtOnceHaveOneWriter) {
    TempDir dir;
    const std::string data = dir / "data";
    storeLevel4(data);
    LogCapture log;
    // The three games live in one process, so the lock has to conflict between two Files objects
    // and not merely between processes. All are kept alive until the end, since destroying one
    // would free its lock.
    std::vector<std::unique_ptr<Files>> games;
    std::vector<std::unique_ptr<Settings>> settings;
    for (int i = 0; i < 3; ++i) {
        games.push_back(std::make_unique<Files>());
        games.back()->setWritableDir(data);
        settings.push_back(std::make_unique<Settings>());
        settings.back()->open(data + "/settings.txt", games.back()->usedByAnotherGame() ? Settings::Access::ReadOnly
                                                                                       : Settings::Access::ReadWrite);
    }
    int owners = 0;
    for (int i = 0; i < 3; ++i) {
        // Counts owners: the negated bool adds 1 for a game that holds the lock and 0 for a
        // reader.
        owners += !games[i]->usedByAnotherGame();
        EXPECT_EQ(settings[i]->getInt("level"), 4);
        // Different values, 5, 6 and 7, so that the number stored at the end shows which game
        // wrote it.
        settings[i]->setInt("level", 5 + i);
        EXPECT_EQ(settings[i]->flush(), !games[i]->usedByAnotherGame()) << "game " << i;
    }
    EXPECT_EQ(owners, 1);
    // The first game found the folder free and became the owner, so its photos go straight into
    // the shared folder.
    EXPECT_TRUE(games[0]->photoDir() == games[0]->writablePath());
    EXPECT_NE(games[1]->photoDir(), games[2]->photoDir()) << "each reader has its own photo folder";
    Settings after;
    after.open(data + "/settings.txt");
    EXPECT_EQ(after.getInt("level"), 5) << "the owner's progress, not overwritten by a reader";
}
