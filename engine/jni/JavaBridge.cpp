#include "engine/jni/JavaBridge.h"

#if PEBBLE_HAS_JNI
#include <jni.h>
#endif

#include "engine/core/Log.h"

namespace engine {
namespace {

#if PEBBLE_HAS_JNI

constexpr const char* kNoArgs = "()V";
constexpr const char* kStringArg = "(Ljava/lang/String;)V";


// The calling thread's environment; the platform's rendering thread is attached on first use and
// stays attached, as it keeps calling into Java for the life of the process.
JNIEnv* envOfThisThread(JavaVM* vm) {
    JNIEnv* env = nullptr;
    const jint st = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (st == JNI_OK) return env;
    if (st == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) return env;
    return nullptr;
}

void clearPendingException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

// Looks the method up and calls it. False when the class or method is not there.
bool callThroughJni(JavaVM* vm, const JavaCall& call) {
    const bool withString = call.sig == kStringArg;
    if (!withString && call.sig != kNoArgs) {
        log("JavaBridge: unsupported signature %s for %s.%s", call.sig.c_str(), call.cls.c_str(), call.method.c_str());
        return false;
    }
    JNIEnv* env = envOfThisThread(vm);
    if (!env) return false;
    jclass cls = env->FindClass(call.cls.c_str());
    if (!cls) {
        clearPendingException(env);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(cls, call.method.c_str(), call.sig.c_str());
    if (!method) {
        clearPendingException(env);
        env->DeleteLocalRef(cls);
        return false;
    }
    if (withString) {
        jstring text = call.arg ? env->NewStringUTF(call.arg->c_str()) : nullptr;
        env->CallStaticVoidMethod(cls, method, text);
        if (text) env->DeleteLocalRef(text);
    } else {
        env->CallStaticVoidMethod(cls, method);
    }
    // Whatever the Java method threw must not reach the next JNI call.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        log("Java call %s.%s threw an exception; cleared", call.cls.c_str(), call.method.c_str());
    }
    env->DeleteLocalRef(cls);
    return true;
}
#else
// Built without a JDK: there is never a Java VM to call, so every call is only recorded.
bool callThroughJni(void*, const JavaCall&) { return false; }
#endif

// The process has one Java VM; it is handed over once by the library-load entry.
void*& theVM() {
    static void* vm = nullptr;
    return vm;
}
std::function<void(const JavaCall&)>& theSink() {
    static std::function<void(const JavaCall&)> sink;
    return sink;
}

}  // namespace

void JavaBridge::setJavaVM(void* vm) { theVM() = vm; }

void* JavaBridge::javaVM() { return theVM(); }

bool JavaBridge::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                const std::optional<std::string>& arg) {
    JavaCall call{cls, method, sig, arg, false};
#if PEBBLE_HAS_JNI
    if (auto* vm = static_cast<JavaVM*>(theVM())) call.found = callThroughJni(vm, call);
#else
    if (void* vm = theVM()) call.found = callThroughJni(vm, call);
#endif
    if (theSink()) theSink()(call);
    return call.found;
}

void JavaBridge::setEventSink(std::function<void(const JavaCall&)> sink) { theSink() = std::move(sink); }

}  // namespace engine
