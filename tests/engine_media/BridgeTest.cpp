/*
 * Checks that Java calls made without a virtual machine return false and still reach the event
 * sink with their class, method, signature and optional argument.
 */
#include <gtest/gtest.h>

#include "engine/jni/JavaBridge.h"

using engine::JavaBridge;
using engine::JavaCall;

namespace {
// JNI notation for a method that takes one String and returns void.
constexpr const char* kStringSig = "(Ljava/lang/String;)V";
}  // namespace

TEST(JavaBridge, WithoutAVmEveryCallIsReportedAsNotFound) {
    ASSERT_EQ(JavaBridge::javaVM(), nullptr);
    std::vector<JavaCall> calls;
    JavaBridge::setEventSink([&](const JavaCall& c) { calls.push_back(c); });
    EXPECT_FALSE(JavaBridge::callStaticVoid("com/x/Game", "showExitDialog", "()V", std::nullopt));
    EXPECT_FALSE(JavaBridge::callStaticVoid("com/x/Game", "openURL", kStringSig, std::string("https://a")));
    // The sink refers to the local vector, so it is removed before the test ends; the next call
    // must not add a third entry.
    JavaBridge::setEventSink({});
    EXPECT_FALSE(JavaBridge::callStaticVoid("com/x/Game", "showExitDialog", "()V", std::nullopt)) << "no sink";

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cls, "com/x/Game");
    EXPECT_EQ(calls[0].method, "showExitDialog");
    EXPECT_EQ(calls[0].sig, "()V");
    EXPECT_FALSE(calls[0].arg.has_value());
    EXPECT_FALSE(calls[0].found);
    EXPECT_EQ(calls[1].method, "openURL");
    EXPECT_EQ(calls[1].arg, "https://a");
    EXPECT_FALSE(calls[1].found);
}
