/*
 * Pins down the exact text that the harness writes as JSON, from single values up to whole trace
 * lines. String and number formatting are checked first, then an object built by chained calls,
 * then a trace that puts a time and an event name in front of such an object's fields. The last
 * test turns engine events into objects without opening a trace. Comparisons are on literal text,
 * so a change in field order, spacing or rounding fails here even if the JSON still parses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "harness/Json.h"
#include "harness/Trace.h"

using harness::jsonNumber;
using harness::jsonString;

TEST(Json, StringsStayValidJson) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // valid UTF-8 is kept
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xe2\x9c", "\"cut \\ufffd\\ufffd\""},                 // truncated sequence
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                         // overlong form
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},              // surrogate half
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

// A float widened to double carries digits the float never had, so the two float cases expect the
// short form back. JSON has no spelling for NaN or infinity, hence null.
TEST(Json, NumbersAreShortAndNeverInvalid) {
    struct Case { double in; const char* out; };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {254, "254"},
        {double(470.4707f), "470.4707"},
        {double(0.585611f), "0.585611"},
        {-12.5, "-12.5"},
        {0.1, "0.1"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonNumber(c.in), c.out) << c.in;
}

TEST(Json, ObjectKeepsFieldOrder) {
    harness::JsonObject o;
    // An absent optional string still writes its key, with null, so the set of fields stays the
    // same.
    o.str("class", "Sprite").optStr("picture", std::nullopt).integer("tag", -1)
        .boolean("visible", true).numbers("box", {1, 2.5, 3, 4});
    EXPECT_EQ(o.text(), "{\"class\":\"Sprite\",\"picture\":null,\"tag\":-1,\"visible\":true,\"box\":[1,2.5,3,4]}");
}

TEST(Trace, LinesStartWithTimeAndEvent) {
    const std::string path = ::testing::TempDir() + "trace-test.jsonl";
    {
        // The inner scope destroys the trace before the file is read back.
        harness::Trace trace;
        ASSERT_TRUE(trace.open(path));
        trace.write(0, "scene", harness::JsonObject().str("class", "GDPRScene"));
        trace.write(1.0 / 60, "end", harness::JsonObject().integer("status", 0));
        // Three decimals round this to zero, and the expected line has no minus sign. Likewise 1.0
        // / 60 becomes 0.017.
        trace.write(-0.0001, "log", harness::JsonObject().str("text", "x"));
        trace.write(12.3456, "dump");
    }
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(),
              "{\"t\":0.000,\"ev\":\"scene\",\"class\":\"GDPRScene\"}\n"
              "{\"t\":0.017,\"ev\":\"end\",\"status\":0}\n"
              "{\"t\":0.000,\"ev\":\"log\",\"text\":\"x\"}\n"
              "{\"t\":12.346,\"ev\":\"dump\"}\n");
    std::remove(path.c_str());
}

TEST(Trace, UnwritablePathIsReported) {
    harness::Trace trace;
    EXPECT_FALSE(trace.open("/nonexistent-dir-for-trace/x.jsonl"));
    trace.write(0, "end");  // dropped, no crash
}

TEST(Trace, EngineEventFields) {
    engine::AudioEvent sound{"sound", "play", "sounds/sparkle.wav", true, 7, 0};
    EXPECT_EQ(harness::audioFields(sound).text(), R"({"op":"play","path":"sounds/sparkle.wav","loop":true,"id":7})");
    // The id is 0 here and is left out, while the value appears; the sound above has it the other
    // way round.
    engine::AudioEvent music{"music", "volume", "sounds/m.mp3", false, 0, 0.7f};
    EXPECT_EQ(harness::audioFields(music).text(), R"({"op":"volume","path":"sounds/m.mp3","loop":false,"value":0.7})");

    engine::JavaCall call{"a/B", "showExitDialog", "()V", std::nullopt, false};
    EXPECT_EQ(harness::javaFields(call).text(),
              R"({"class":"a/B","method":"showExitDialog","sig":"()V","arg":null,"found":false})");
    call.arg = "mid";
    EXPECT_NE(harness::javaFields(call).text().find(R"("arg":"mid")"), std::string::npos);

    struct Case { const char* op; const char* key; const char* value; const char* json; };
    // The value's text decides its JSON type: whole numbers and true go bare, 4x stays quoted, and
    // an empty key or value becomes null.
    const Case cases[] = {
        {"set", "level", "4", R"({"key":"level","value":4,"op":"set"})"},
        {"set", "level", "-2", R"({"key":"level","value":-2,"op":"set"})"},
        {"set", "UserConsent", "true", R"({"key":"UserConsent","value":true,"op":"set"})"},
        {"flush", "", "", R"({"key":null,"value":null,"op":"flush"})"},
        {"set", "name", "4x", R"({"key":"name","value":"4x","op":"set"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(harness::settingFields(c.op, c.key, c.value).text(), c.json);
}
