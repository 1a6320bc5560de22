#pragma once
// Calls static void Java methods. With a Java VM (the shared library on a device or a desktop JVM) the
// call goes through JNI: look the method up (attaching the thread when needed), make a Java string of the
// argument, call, delete the local references, and clear any exception the lookup or the call left
// pending. Without one (the desktop runner) the call is only recorded. Every call is reported to the
// event sink with whether the method was found.
#include <functional>
#include <optional>
#include <string>

namespace engine {

struct JavaCall {
    std::string cls, method, sig;
    std::optional<std::string> arg;
    bool found = false;
};

class JavaBridge {
public:
    // Hands over the Java VM (a JavaVM*) from the library-load entry.
    static void setJavaVM(void* vm);
    static void* javaVM();

    // Calls `cls.method(sig)` with an optional string argument. Returns whether the method was found.
    static bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                               const std::optional<std::string>& arg);

    static void setEventSink(std::function<void(const JavaCall&)> sink);
};

}  // namespace engine
